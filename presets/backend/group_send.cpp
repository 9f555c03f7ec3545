/*
 * Validates a stored-group upload and queues it on the runner. Run sends the header, then the
 * body, through UploadBlock. On success it keeps the link for kStoredSettleMs before finishing
 * Done; otherwise it finishes refused, naming the frame that did not go.
 */
#include "presets/backend/group_send.h"

#include "backend/device_backend.h"
#include "presets/group_file.h"
#include "protocol/catalogue.h"

namespace k7310 {

VerbResult StoredGroupUpload::Begin(int group, const std::string& block) {
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  // kAllGroupsFileLines bounds the group number, and a block that fails IsWholeBlock is refused
  // before anything is queued.
  if (group < 1 || group > kAllGroupsFileLines || !IsWholeBlock(block)) return VerbResult::Refused;
  group_ = group;
  block_ = block;
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

void StoredGroupUpload::Run() {
  UploadBlock(
      WriteStoredGroupHeader(Session().DeviceIndex, group_), block_, group_, kHeaderToBodyMs,
      [this] { After(kStoredSettleMs, [this] { Finish(Outcome::Done); }); },
      [this](bool header) {
        FinishRefused(header ? QStringLiteral("the header was not sent") : QStringLiteral("the body was not sent"));
      });
}

}  // namespace k7310
