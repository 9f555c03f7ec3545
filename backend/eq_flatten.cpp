#include "backend/eq_flatten.h"

#include "backend/device_backend.h"

namespace k7310 {

VerbResult EqFlatten::Begin(int channel) {
  if (channel < 0 || channel >= kChannelCount) return VerbResult::Refused;
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  channel_ = channel;
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

void EqFlatten::Run() {
  sent_ = 0;
  Backend().FlattenBands(channel_);
}

void EqFlatten::OnSlotSent() {
  // Whatever frame the scan sends counts (an edit made meanwhile goes out among the six).
  ++sent_;
  const bool done = sent_ >= kFlattenFrames;
  emit Backend().SendProgress(kFlattenStepPercent * sent_, done);
  if (done) Finish(Outcome::Done);
}

void EqFlatten::CleanUp() {
  if (sent_ < kFlattenFrames) emit Backend().SendProgress(kFlattenStepPercent * sent_, true);
}

}  // namespace k7310
