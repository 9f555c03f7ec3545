// How a block step of the edit history goes back into the unit: the block the unit held before a recall or an
// upload (or after it, for a redo) is sent the way an active-group upload sends it, on the backend's runner; a
// stored group and its name go back as a restore of that one group (the active set put back as the model shows it).
#pragma once

#include "presets/backend/group_actions.h"
#include "presets/backend/group_restore.h"

namespace k7310 {

class HistoryUpload {
 public:
  // Installs itself as the backend's block uploader for its lifetime.
  explicit HistoryUpload(DeviceBackend& backend);
  ~HistoryUpload();
  HistoryUpload(const HistoryUpload&) = delete;
  HistoryUpload& operator=(const HistoryUpload&) = delete;
  ActiveGroupUpload& Upload() { return upload_; }
  GroupsRestore& Restore() { return restore_; }

 private:
  DeviceBackend& backend_;
  ActiveGroupUpload upload_;
  GroupsRestore restore_;
};

}  // namespace k7310
