#include "device/backend/id_assignment.h"

#include "backend/device_backend.h"
#include "protocol/scheduler.h"

namespace k7310 {

VerbResult IdAssignment::Begin(int id) {
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  if (id < 1 || id > 255) return VerbResult::Refused;
  id_ = id;
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

void IdAssignment::Run() {
  DeviceSession& s = Session();
  s.flags.AwaitIdAck = true;
  s.model.NewDeviceId = id_;
  QueueDeviceSettings(s);
  ArmTimeout("IdAckTimeout", kIdAckTimeoutMs);
}

void IdAssignment::OnReply(const Reply& reply) {
  if (const auto* ack = std::get_if<rx::SettingsAck>(&reply); ack && ack->awaited) {
    Finish(Outcome::Done);
  }
}

// Whatever the ending, nothing awaits the acknowledge any more: one that comes after the time-out is nobody's.
void IdAssignment::CleanUp() { Session().flags.AwaitIdAck = false; }

}  // namespace k7310
