// "0 dB": the six bands of a channel to 0 dB, as an operation. The six band frames go through the slot scan at its
// own pace (the poll goes on between them); the progress moves by 16 after each frame the scan sends and is done
// after the sixth (the backend's SendProgress). It does not own the link; while it runs the runner refuses every
// other long action.
#pragma once

#include "backend/device_api.h"
#include "backend/operation.h"

namespace k7310 {

inline constexpr int kFlattenFrames = 6;
inline constexpr int kFlattenStepPercent = 16;

class EqFlatten : public Operation {
  Q_OBJECT

 public:
  explicit EqFlatten(DeviceBackend& backend, QObject* parent = nullptr) : Operation(backend, "EqFlatten", parent) {}
  // The channel's six bands: Refused (no channel), NoLink, Busy (a long action runs), Queued.
  VerbResult Begin(int channel);
  // The frames sent so far.
  int Sent() const { return sent_; }

 protected:
  void Run() override;
  void OnSlotSent() override;
  // An end before the sixth frame (the link lost, a disconnect) ends the progress too, where it stood.
  void CleanUp() override;

 private:
  int channel_ = 0;
  int sent_ = 0;
};

}  // namespace k7310
