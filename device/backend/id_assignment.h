// The ID assignment as an operation: the settings write with the new ID goes to the unit under its old index
// (through the command slots, as every settings write), and the operation awaits the unit's acknowledge. Without
// one it ends quietly after its time-out and awaits it no longer (a late acknowledge is nobody's); the polls already
// go to the new ID, so a unit that did not take it is found lost by the no-answer watchdog.
#pragma once

#include "backend/device_api.h"
#include "backend/operation.h"

namespace k7310 {

inline constexpr int kIdAckTimeoutMs = 3000;

class IdAssignment : public Operation {
  Q_OBJECT

 public:
  explicit IdAssignment(DeviceBackend& backend, QObject* parent = nullptr)
      : Operation(backend, "IdAssignment", parent) {}
  // Gives the connected unit the new ID (1..255): NoLink, Refused for an ID out of range, Busy while another long
  // action holds the runner; Queued when the assignment has started (Finished(true) follows the acknowledge).
  VerbResult Begin(int id);
  int Id() const { return id_; }
  // A unit with a new ID is another unit to the edit history.
  Effect UnitEffect() const override { return Effect::NewId; }

 protected:
  void Run() override;
  void OnReply(const Reply& reply) override;
  void CleanUp() override;

 private:
  int id_ = 1;
};

}  // namespace k7310
