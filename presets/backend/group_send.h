// A group sent from an open file into one stored group of the unit (1..20): header, 50 ms, body, as the all-groups
// upload sends each of its groups, then the link kept for the unit to take it (kStoredSettleMs). The active set and
// the names stay as they are. (Into the active set, a file's group goes through ActiveGroupUpload.)
#pragma once

#include <string>

#include "backend/device_api.h"
#include "backend/operation.h"
#include "presets/backend/group_actions.h"

namespace k7310 {

inline constexpr int kStoredSettleMs = 1000;  // the pace a unit is known to take stored-group uploads at

class StoredGroupUpload : public LinkOwningOperation {
  Q_OBJECT

 public:
  explicit StoredGroupUpload(DeviceBackend& backend, QObject* parent = nullptr)
      : LinkOwningOperation(backend, "StoredGroupUpload", parent) {}
  // NoLink, Refused (a group out of 1..20, a block that is not whole), Busy, Queued.
  VerbResult Begin(int group, const std::string& block);
  int Group() const { return group_; }

 protected:
  void Run() override;

 private:
  int group_ = 0;
  std::string block_;
};

}  // namespace k7310
