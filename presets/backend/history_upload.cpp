/*
 * Hooks the backend's block and stored-group uploaders to this object's operations and unhooks
 * them on destruction.
 */
#include "presets/backend/history_upload.h"

#include "backend/device_backend.h"

namespace k7310 {

HistoryUpload::HistoryUpload(DeviceBackend& backend) : backend_(backend), upload_(backend), restore_(backend) {
  backend_.SetBlockUploader([this](const std::string& block) { return upload_.Begin(block); });
  backend_.SetStoredGroupUploader([this](int item, const std::string& block, const std::string& name) {
    // item counts from 0 while group numbers count from 1; the model's block becomes the final
    // active set.
    return restore_.Begin({{item + 1, block, name}}, backend_.ModelBlock());
  });
}

HistoryUpload::~HistoryUpload() {
  backend_.SetBlockUploader({});
  backend_.SetStoredGroupUploader({});
}

}  // namespace k7310
