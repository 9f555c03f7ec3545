// How a block step of the edit history goes back into the unit: the block the unit held before a recall or an
// upload (or after it, for a redo) is sent the way an active-group upload sends it, on the backend's runner.
#pragma once

#include "presets/backend/group_actions.h"

namespace k7310 {

class HistoryUpload {
 public:
  // Installs itself as the backend's block uploader for its lifetime.
  explicit HistoryUpload(DeviceBackend& backend);
  ~HistoryUpload();
  HistoryUpload(const HistoryUpload&) = delete;
  HistoryUpload& operator=(const HistoryUpload&) = delete;
  ActiveGroupUpload& Upload() { return upload_; }

 private:
  DeviceBackend& backend_;
  ActiveGroupUpload upload_;
};

}  // namespace k7310
