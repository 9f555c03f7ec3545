/*
 * Chains the presets' operations into one compare-then-send flow. A Begin call keeps the file's
 * blocks and starts one read (the active group, one stored group, or all stored groups). That
 * read's Finished handler passes the unit's blocks to AfterRead, which compares them and stops at
 * Compared. Send starts one upload, whose handler emits Uploaded and, when Done, reads back
 * exactly the groups in sentGroups_. A step ending otherwise goes through Fail, and Finish is the
 * single exit. A new Begin is accepted only from Idle or Ended.
 */
#include "presets/backend/compare_send.h"

#include <algorithm>

#include "backend/device_backend.h"
#include "protocol/catalogue.h"
#include "presets/group_file.h"

namespace k7310 {
CompareThenSend::CompareThenSend(DeviceBackend& backend, QObject* parent)
    : QObject(parent),
      backend_(backend),
      readOne_(backend, this),
      readAll_(backend, this),
      readStored_(backend, this),
      uploadOne_(backend, this),
      uploadGroups_(backend, this),
      readBack_(backend, this) {
  // readOne_ serves two flows: a plain compare of the active group, and a store check, where the
  // block just read becomes the read-back target for stored group group_ and no comparison or Send
  // happens.
  connect(&readOne_, &Operation::Finished, this, [this] {
    if (readOne_.Result() != Outcome::Done) return Fail(readOne_);
    if (storeCheck_) {
      readResult_ = Outcome::Done;
      // The stored group must now hold the active set. Its name is not asked again: a names reply refills the
      // window's group lists and selectors, under the user's hands; the store has set the session's name already.
      stage_ = Stage::ReadingBack;
      const std::vector<GroupReadBack::Target> targets{{group_, readOne_.Block()}};
      if (readBack_.Begin(targets) != VerbResult::Queued) Fail(readBack_);
      return;
    }
    AfterRead({readOne_.Block()});
  });
  connect(&readAll_, &Operation::Finished, this, [this] {
    // A download that ended Done with any other count than kGroupCount blocks is treated as
    // failed, since AfterRead pairs the unit's blocks with the file's by index.
    if (readAll_.Result() != Outcome::Done || readAll_.Blocks().size() != static_cast<std::size_t>(kGroupCount))
      return Fail(readAll_);
    AfterRead(readAll_.Blocks());
  });
  connect(&readStored_, &Operation::Finished, this, [this] {
    if (readStored_.Result() != Outcome::Done || readStored_.Held().empty()) return Fail(readStored_);
    AfterRead(readStored_.Held());
  });
  for (Operation* upload : {static_cast<Operation*>(&uploadOne_), static_cast<Operation*>(&uploadGroups_)})
    connect(upload, &Operation::Finished, this, [this, upload] {
      sendResult_ = upload->Result();
      emit Uploaded();
      if (sendResult_ != Outcome::Done) return Fail(*upload);
      AfterUpload();
    });
  connect(&readBack_, &Operation::Finished, this, [this] {
    if (readBack_.Result() != Outcome::Done) return Fail(readBack_);
    Finish();
  });
}

VerbResult CompareThenSend::BeginOne(const std::string& block, int group) {
  if (stage_ != Stage::Idle && stage_ != Stage::Ended) return VerbResult::Busy;
  if (group < 0 || group > kGroupCount || !IsWholeBlock(block)) return VerbResult::Refused;
  all_ = false;
  storeCheck_ = false;
  group_ = group;
  blocks_ = {block};
  Read();
  // When Read could not queue, stage_ is back at Idle and last_ carries the reason (NoLink,
  // InBroadcast, Busy).
  return stage_ == Stage::Reading ? VerbResult::Queued : last_;
}

VerbResult CompareThenSend::BeginAll(const std::vector<std::string>& blocks) {
  if (stage_ != Stage::Idle && stage_ != Stage::Ended) return VerbResult::Busy;
  if (blocks.size() != static_cast<std::size_t>(kGroupCount) ||
      !std::all_of(blocks.begin(), blocks.end(), [](const std::string& b) { return IsWholeBlock(b); }))
    return VerbResult::Refused;
  all_ = true;
  storeCheck_ = false;
  group_ = 0;
  blocks_ = blocks;
  Read();
  return stage_ == Stage::Reading ? VerbResult::Queued : last_;
}

VerbResult CompareThenSend::BeginStoreCheck(int item, const std::string& name) {
  if (stage_ != Stage::Idle && stage_ != Stage::Ended) return VerbResult::Busy;
  if (item < 0 || item >= kGroupItems) return VerbResult::Refused;
  all_ = false;
  storeCheck_ = true;
  // The item is zero-based and the stored group one-based: item 0 is read back as group 1.
  group_ = item + 1;
  storeName_ = name;
  blocks_.clear();
  Read();
  return stage_ == Stage::Reading ? VerbResult::Queued : last_;
}

void CompareThenSend::Read() {
  held_.clear();
  sentGroups_.clear();
  changes_ = {};
  failed_ = nullptr;
  // Results start as Refused, so a flow ended before a step reports Done never shows that step as
  // Done.
  readResult_ = sendResult_ = Outcome::Refused;
  if (all_)
    last_ = readAll_.Begin();
  else if (group_ == 0 || storeCheck_)
    last_ = readOne_.Begin();
  else
    last_ = readStored_.Begin({{group_, blocks_[0]}});
  stage_ = last_ == VerbResult::Queued ? Stage::Reading : Stage::Idle;
}

void CompareThenSend::AfterRead(std::vector<std::string> held) {
  readResult_ = Outcome::Done;
  held_ = std::move(held);
  // The unit's side carries the names the session holds; the file's side has none, so names are not compared.
  std::vector<GroupSide> before, after;
  // Pairs are made only up to the shorter list, so changes_ never holds a group one side lacks.
  for (std::size_t i = 0; i < held_.size() && i < blocks_.size(); ++i) {
    before.push_back({held_[i], std::nullopt});
    after.push_back({blocks_[i], std::nullopt});
  }
  changes_ = CompareAllGroups(before, after);
  stage_ = Stage::Compared;
  emit Compared();
}

bool CompareThenSend::Send(bool skipIdentical) {
  if (stage_ != Stage::Compared) return false;
  VerbResult begun = VerbResult::Refused;
  if (!all_ && group_ == 0) {
    sentGroups_ = {0};
    begun = uploadOne_.Begin(blocks_[0]);
  } else {
    std::vector<AllGroupsUpload::StoredBlock> groups;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      // In all-groups mode index i is stored group i + 1 (i = 4 is group 5). Otherwise the one
      // block goes to group_.
      const int number = all_ ? static_cast<int>(i) + 1 : group_;
      if (skipIdentical && changes_.groups[i].Identical()) continue;
      groups.push_back({number, blocks_[i]});
      sentGroups_.push_back(number);
    }
    // Only the stored-group branch can come here empty, and only with skipIdentical set.
    if (groups.empty()) {
      // Every group is identical: nothing to send, nothing to read back.
      sendResult_ = Outcome::Done;
      Finish();
      return true;
    }
    begun = uploadGroups_.BeginGroups(std::move(groups));
  }
  if (begun != VerbResult::Queued) {
    // The link went away behind the dialog, or another action holds it: the flow ends with nothing sent.
    sentGroups_.clear();
    sendResult_ = Outcome::Refused;
    // failed_ names the upload the branch above would have started.
    failed_ = all_ || group_ != 0 ? static_cast<const Operation*>(&uploadGroups_) : &uploadOne_;
    Finish();
    return false;
  }
  stage_ = Stage::Sending;
  return true;
}

void CompareThenSend::Cancel() {
  // Outside Compared this does nothing: a running read or upload is not cut short.
  if (stage_ == Stage::Compared) Finish();
}

void CompareThenSend::AfterUpload() {
  std::vector<GroupReadBack::Target> targets;
  for (int group : sentGroups_) {
    // Group numbers map back to file blocks: in all-groups mode group 7 is blocks_[6]; a
    // single-group send always uses blocks_[0].
    const std::size_t i = all_ ? static_cast<std::size_t>(group - 1) : 0;
    targets.push_back({group, blocks_[i]});
  }
  stage_ = Stage::ReadingBack;
  if (readBack_.Begin(std::move(targets)) != VerbResult::Queued) Fail(readBack_);
}

void CompareThenSend::Fail(Operation& step) {
  // Only a failure during the read changes readResult_. A failed upload or read-back leaves it at
  // Done.
  if (stage_ == Stage::Reading) readResult_ = step.Result();
  failed_ = &step;
  Finish();
}

void CompareThenSend::Finish() {
  stage_ = Stage::Ended;
  emit Ended();
}

}  // namespace k7310
