// Compare before sending, and read back after: the flow the window, k7310ctl and the HTTP API share when a group file
// goes to a unit. It reads what the unit holds where the file would go (the active group; one stored group; or the 20
// stored groups, whose names are the session's), compares it with the file (presets/group_compare.h) and stops:
// nothing is sent until the caller says Send (a caller that only compares never does). Send uploads (the active
// group, one stored group, or the stored groups, all or only those that differ), and when the upload has ended as it
// is written the unit is read back and compared with what was sent. Each step is one of the presets' operations on
// the backend's runner; this object only chains them and keeps the results.
#pragma once

#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include "backend/device_api.h"
#include "presets/backend/group_actions.h"
#include "presets/backend/group_verify.h"
#include "presets/group_compare.h"

namespace k7310 {

class CompareThenSend : public QObject {
  Q_OBJECT

 public:
  enum class Stage { Idle, Reading, Compared, Sending, ReadingBack, Ended };

  explicit CompareThenSend(DeviceBackend& backend, QObject* parent = nullptr);

  // One block (664 hexadecimal characters with a fitting checksum) against the active group (group 0) or stored
  // group 1..20. NoLink, InBroadcast (nothing answers), Refused, Busy, Queued.
  VerbResult BeginOne(const std::string& block, int group);
  // The 20 blocks of an all-groups file against the 20 stored groups.
  VerbResult BeginAll(const std::vector<std::string>& blocks);
  // The read-back of a store that has ended: the unit's active group is read, then stored group `item + 1`, and the
  // two are compared (ReadBack() holds the result). The name is not read again (a names reply refills the window's
  // lists); `name` is kept for whoever reports it.
  VerbResult BeginStoreCheck(int item, const std::string& name);

  // After Compared(): the upload, then the read-back. skipIdentical sends only the stored groups that differ (with
  // none differing nothing is sent and Ended() follows at once). False when not compared, or when the upload could
  // not start (the flow has then ended, Ended() emitted).
  bool Send(bool skipIdentical = false);
  // Before Send: ends the flow with nothing sent.
  void Cancel();

  Stage CurrentStage() const { return stage_; }
  bool AllGroups() const { return all_; }
  bool StoreCheck() const { return storeCheck_; }
  int Group() const { return group_; }  // BeginOne's group
  // What sending would change: one group for BeginOne, 20 for BeginAll (names compared where both sides have them).
  const AllGroupsChanges& Changes() const { return changes_; }
  // What the unit held when it was read, in the order compared.
  const std::vector<std::string>& Held() const { return held_; }
  // The stored groups the last Send uploaded (0: the active group).
  const std::vector<int>& SentGroups() const { return sentGroups_; }
  // How the read of the unit ended (before Compared), the upload ended, and the read-back ended.
  Outcome ReadResult() const { return readResult_; }
  Outcome SendResult() const { return sendResult_; }
  // The step that ended the flow without its result (null when none did).
  const Operation* FailedStep() const { return failed_; }
  // Read back and holding what was sent (every group sent).
  bool Verified() const {
    return stage_ == Stage::Ended && !failed_ && !sentGroups_.empty() && readBack_.Matches();
  }

  // The steps, for their progress and their endings' details.
  ActiveGroupSave& ReadOne() { return readOne_; }
  AllGroupsSave& ReadAll() { return readAll_; }
  ActiveGroupUpload& UploadOne() { return uploadOne_; }
  AllGroupsUpload& UploadGroups() { return uploadGroups_; }
  GroupReadBack& ReadBack() { return readBack_; }

 signals:
  // The unit was read and compared; Changes() holds the differences. Send() or Cancel() next.
  void Compared();
  // The upload has ended (SendResult()); the read-back starts when it ended Done.
  void Uploaded();
  // The flow is over: cancelled, nothing to send, a step failed, or the read-back ended (ReadBack()).
  void Ended();

 private:
  void Read();
  void Fail(Operation& step);
  void Finish();
  void AfterRead(std::vector<std::string> held);
  void AfterUpload();

  DeviceBackend& backend_;
  ActiveGroupSave readOne_;
  AllGroupsSave readAll_;
  GroupReadBack readStored_;  // one stored group's read before a send into it
  ActiveGroupUpload uploadOne_;
  AllGroupsUpload uploadGroups_;
  GroupReadBack readBack_;

  Stage stage_ = Stage::Idle;
  bool all_ = false;
  bool storeCheck_ = false;
  int group_ = 0;
  std::string storeName_;
  std::vector<std::string> blocks_;
  std::vector<std::string> held_;
  std::vector<int> sentGroups_;
  AllGroupsChanges changes_;
  Outcome readResult_ = Outcome::Refused;
  Outcome sendResult_ = Outcome::Refused;
  const Operation* failed_ = nullptr;
  VerbResult last_ = VerbResult::Refused;
};

}  // namespace k7310
