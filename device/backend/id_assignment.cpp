#include "device/backend/id_assignment.h"

#include "link/device_backend.h"
#include "protocol/scheduler.h"

namespace k7310 {

bool IdAssignment::Begin(int id) {
  id_ = id;
  return StartOnRunner();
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
    emit Backend().IdAssigned(id_);
    Finish(Outcome::Done);
  }
}

}  // namespace k7310
