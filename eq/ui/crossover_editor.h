// The crossover controls of the EQ box: per filter (high-pass, low-pass) a cutoff edit with its spins and a type
// combo of nine items. Every accepted change goes into the model of the open channel, redraws the filter curve and
// queues the channel's crossover command.
#pragma once

#include <QObject>

#include <functional>

#include "backend/device_api.h"

#include "kit/edit_commit.h"
#include "eq/ui/eq_box.h"

namespace k7310 {

class DeviceBackend;

class CrossoverEditor : public QObject {
 public:
  enum Filter { kHighPass, kLowPass };

  // selectedChannel: the channel whose EQ panel is open (0..3, anything else when none is).
  // The curves follow the backend's change of the crossover (the EQ controller redraws them).
  CrossoverEditor(EqBox& box, DeviceBackend& backend, EditSnapshot& snapshot, std::function<int()> selectedChannel,
                  QObject* parent = nullptr);

  // Loads the cutoff edits and type combos of a channel from the model; sends nothing.
  void Fill(int channel);

  // The handlers of both filters.
  void CommitCrossoverFreq(Filter filter, double v);  // Enter, or leaving a changed cutoff edit
  void SpinDown(Filter filter);
  void SpinUp(Filter filter);
  void TypeChange(Filter filter, int item);  // RzComboBox69Change, RzComboBox71Change

 private:
  int Channel() const;  // -1 while no channel is selected
  static k7310::Filter Which(Filter filter);
  void ShowFreq(Filter filter, int channel);

  EqBox& box_;
  DeviceBackend& backend_;
  std::function<int()> selectedChannel_;
};

}  // namespace k7310
