#include "presets/backend/history_upload.h"

#include "backend/device_backend.h"

namespace k7310 {

HistoryUpload::HistoryUpload(DeviceBackend& backend) : backend_(backend), upload_(backend) {
  backend_.SetBlockUploader([this](const std::string& block) { return upload_.Begin(block); });
}

HistoryUpload::~HistoryUpload() { backend_.SetBlockUploader({}); }

}  // namespace k7310
