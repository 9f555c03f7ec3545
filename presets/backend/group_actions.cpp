#include "presets/backend/group_actions.h"

#include <algorithm>
#include <chrono>
#include <tuple>

#include "backend/device_backend.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"
#include "presets/backend/group_name_text.h"
#include "presets/group_file.h"

namespace k7310 {
namespace {

constexpr std::size_t kNameBytes = kGroupNameSize;

// A block as a unit sent it (its checksum fits): what a group file gives.
bool IsBlock(const std::string& text) { return IsWholeBlock(text); }

// Why an action that needs the unit's answer cannot start now (Queued when it can).
VerbResult CanAsk(const DeviceBackend& backend) {
  if (!backend.LinkOpen()) return VerbResult::NoLink;
  // In broadcast mode nothing answers.
  if (backend.Session().DeviceIndex == kBroadcastIndex) return VerbResult::InBroadcast;
  return VerbResult::Queued;
}

}  // namespace

std::optional<std::string> NameAsStored(const std::string& nameBytes) {
  std::string name = TrimGroupName(nameBytes);
  if (name.size() > kNameBytes) return std::nullopt;
  return name;
}

// --- Recall ----------------------------------------------------------------------------------------------------

VerbResult GroupRecall::Begin(int item) {
  if (const VerbResult r = CanAsk(Backend()); r != VerbResult::Queued) return r;
  if (item < 0 || item >= kGroupItems) return VerbResult::Refused;
  item_ = item;
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

void GroupRecall::Run() {
  Session().flags.AwaitRecall = true;
  After(kRecallSettleMs, [this] {
    DeviceSession& s = Session();
    s.RxHex.clear();
    Transmit(RecallGroup(s.DeviceIndex, item_ + 1));
    ArmTimeout("Timer22", kRecallTimeoutMs);
  });
}

void GroupRecall::OnReply(const Reply& reply) {
  // The parser has applied the block and asked for the device settings (so the last-group label follows).
  if (const auto* block = std::get_if<rx::ActiveGroup>(&reply); block && block->route == rx::BlockRoute::Recall)
    Finish(Outcome::Done);
}

void GroupRecall::CleanUp() { Session().flags.AwaitRecall = false; }

// --- Store -----------------------------------------------------------------------------------------------------

VerbResult GroupStore::Begin(int item, const std::string& nameBytes) {
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  if (item < 0 || item >= kGroupItems) return VerbResult::Refused;
  // A name is never cut (a cut could fall inside a character): one the field cannot take is refused. Only the name
  // the unit holds for the group may fill all 20 bytes; any other keeps a closing zero byte.
  const std::optional<std::string> name = NameAsStored(nameBytes);
  const GroupNameBytes& held = Session().GroupName[static_cast<std::size_t>(item)];
  if (!name ||
      (name->size() > static_cast<std::size_t>(kTypedGroupNameBytes) && *name != std::string(held.begin(), held.end())))
    return VerbResult::Refused;
  item_ = item;
  name_ = *name;
  acknowledged_ = false;
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

void GroupStore::Run() {
  DeviceSession& s = Session();
  blockBefore_.clear();
  auto& held = s.GroupName[static_cast<std::size_t>(item_)];
  nameBefore_.assign(held.begin(), std::find(held.begin(), held.end(), std::uint8_t{0}));
  // The name list of the session follows at once (the window renames the item as the store starts).
  held.fill(0);
  std::copy(name_.begin(), name_.end(), held.begin());
  // The edit history keeps what the store writes over: the group is read first (nothing answers in broadcast mode).
  if (!Backend().KeepsStoredGroups() || s.DeviceIndex == kBroadcastIndex) {
    Store();
    return;
  }
  reading_ = true;
  s.RxHex.clear();
  s.flags.AwaitDumpAll = true;
  s.DumpCount = 0;
  Transmit(ReadStoredGroup(s.DeviceIndex, item_ + 1));
  // A group that does not come is not kept: the store goes on without a step to undo it.
  After(kStoreReadTimeoutMs, [this] {
    reading_ = false;
    Session().flags.AwaitDumpAll = false;
    Session().DumpCount = 0;
    Store();
  });
}

void GroupStore::Store() {
  DeviceSession& s = Session();
  // Nothing answers a store addressed to every unit.
  s.flags.AwaitSaveAck = s.DeviceIndex != kBroadcastIndex;
  s.RxHex.clear();
  Transmit(StoreGroup(s.DeviceIndex, item_ + 1, name_));
  After(kStoreResumeMs, [this] { Finish(Outcome::Done); });
}

void GroupStore::OnReply(const Reply& reply) {
  if (const auto* stored = std::get_if<rx::StoredGroup>(&reply); stored && reading_) {
    reading_ = false;
    Session().flags.AwaitDumpAll = false;
    Session().DumpCount = 0;
    if (IsBlock(stored->block)) blockBefore_ = stored->block;
    After(kStoreSettleMs, [this] { Store(); });
    return;
  }
  if (const auto* ack = std::get_if<rx::StoreAck>(&reply); ack && ack->awaited) acknowledged_ = true;
}

void GroupStore::CleanUp() {
  if (reading_) {
    reading_ = false;
    Session().flags.AwaitDumpAll = false;
    Session().DumpCount = 0;
  }
  // A store that ran to its end leaves the flag to the acknowledge, which may come later; a store cut short (the
  // link lost under it) awaits nothing any more.
  if (Result() != Outcome::Done) Session().flags.AwaitSaveAck = false;
}

// --- One group to a file ---------------------------------------------------------------------------------------

VerbResult ActiveGroupSave::Begin() {
  if (const VerbResult r = CanAsk(Backend()); r != VerbResult::Queued) return r;
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

void ActiveGroupSave::Run() {
  block_.clear();
  Session().flags.AwaitDumpOne = true;
  After(kSaveOneSettleMs, [this] {
    DeviceSession& s = Session();
    s.RxHex.clear();
    Transmit(QueryCurrentBlock(s.DeviceIndex));
    ArmTimeout("SaveOneTimeout", kSaveOneTimeoutMs);
    After(kSaveOneSettleMs, [this] { emit Sent(); });
  });
}

void ActiveGroupSave::OnReply(const Reply& reply) {
  const auto* block = std::get_if<rx::ActiveGroup>(&reply);
  if (!block || block->route != rx::BlockRoute::DumpOne) return;
  block_ = block->block;
  // The file is written while the link is still quiet; a dialog on the way may take its time.
  DisarmTimeout();
  emit BlockReady(block_);
  Finish(Outcome::Done);
}

void ActiveGroupSave::CleanUp() { Session().flags.AwaitDumpOne = false; }

// --- All groups to a file --------------------------------------------------------------------------------------

AllGroupsSave::AllGroupsSave(DeviceBackend& backend, QObject* parent)
    : LinkOwningOperation(backend, "AllGroupsSave", parent) {
  Timer8.setParent(this);
  Timer8.OnTimer([this] { Step(); });
}

VerbResult AllGroupsSave::Begin() {
  if (const VerbResult r = CanAsk(Backend()); r != VerbResult::Queued) return r;
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

void AllGroupsSave::Run() {
  blocks_.clear();
  requested_ = 0;
  After(kDownloadSettleMs, [this] {
    DeviceSession& s = Session();
    s.RxHex.clear();
    s.DumpCount = 0;
    s.flags.AwaitDumpAll = true;
    ReportProgress(0);
    Timer8.SetEnabled(true);
    ArmTimeout("Timer9", kDownloadTimeoutMs);
  });
}

void AllGroupsSave::Step() {
  const int n = ++requested_;
  Transmit(ReadStoredGroup(Session().DeviceIndex, n));
  ReportProgress(5 * n);
  if (n >= kGroupCount) Timer8.SetEnabled(false);
}

void AllGroupsSave::OnReply(const Reply& reply) {
  const auto* stored = std::get_if<rx::StoredGroup>(&reply);
  if (!stored) return;
  blocks_.push_back(stored->block);
  if (!stored->last) return;
  DisarmTimeout();
  emit BlocksReady(blocks_);
  Finish(Outcome::Done);
}

void AllGroupsSave::CleanUp() {
  Timer8.SetEnabled(false);
  // A download that ended early leaves nothing collecting: a late block is not taken for the next one.
  Session().flags.AwaitDumpAll = false;
  Session().DumpCount = 0;
}

// --- One group from a file -------------------------------------------------------------------------------------

VerbResult ActiveGroupUpload::Begin(const std::string& block) {
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  if (!IsBlock(block)) return VerbResult::Refused;
  block_ = block;
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

void ActiveGroupUpload::Run() {
  UploadBlock(
      WriteBlockHeader(Session().DeviceIndex), block_, 0, kActiveHeaderToBodyMs,
      [this] {
        // The window shows what was sent.
        Backend().ApplyBlock(block_);
        After(kUploadSettleMs, [this] { Finish(Outcome::Done); });
      },
      [this](bool header) {
        FinishRefused(header ? QStringLiteral("the header was not sent") : QStringLiteral("the body was not sent"));
      });
}

// --- All groups from a file ------------------------------------------------------------------------------------

AllGroupsUpload::AllGroupsUpload(DeviceBackend& backend, QObject* parent)
    : LinkOwningOperation(backend, "AllGroupsUpload", parent) {
  Timer10.setParent(this);
  Timer10.OnTimer([this] { Step(); });
}

VerbResult AllGroupsUpload::Begin(const std::vector<std::string>& blocks) {
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  if (blocks.size() != static_cast<std::size_t>(kGroupCount)) return VerbResult::Refused;
  std::vector<StoredBlock> groups;
  for (std::size_t k = 0; k < blocks.size(); ++k) groups.push_back({static_cast<int>(k) + 1, blocks[k]});
  return BeginGroups(std::move(groups));
}

VerbResult AllGroupsUpload::BeginGroups(std::vector<StoredBlock> groups) {
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  if (groups.empty() || groups.size() > static_cast<std::size_t>(kGroupCount)) return VerbResult::Refused;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const StoredBlock& g = groups[k];
    if (g.group < 1 || g.group > kGroupCount || (k > 0 && g.group <= groups[k - 1].group) || !IsBlock(g.block))
      return VerbResult::Refused;
  }
  blocks_ = std::move(groups);
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

void AllGroupsUpload::Run() {
  uploaded_ = 0;
  stoppedAt_ = 0;
  namesAsked_ = false;
  ReportProgress(0);
  stepDue_ = TimeSource().In(kUploadStepMs);
  Timer10.SetInterval(kUploadStepMs);
  Timer10.SetEnabled(true);
}

void AllGroupsUpload::Step() {
  Timer10.SetEnabled(false);
  // The step waits its full second: a tick before it is over (on the clock) waits for the rest.
  if (const int left = TimeSource().MsUntil(stepDue_); left > 0) {
    Timer10.SetInterval(left);
    Timer10.SetEnabled(true);
    return;
  }
  Timer10.SetInterval(kUploadStepMs);
  const StoredBlock& g = blocks_[static_cast<std::size_t>(uploaded_)];
  const int k = ++uploaded_, n = g.group;
  const int count = static_cast<int>(blocks_.size());
  UploadBlock(WriteStoredGroupHeader(Session().DeviceIndex, n), g.block, n, kHeaderToBodyMs, [this, k, count] {
    ReportProgress(100 * k / count);
    if (k < count) {
      // The next step counts from this body.
      stepDue_ = TimeSource().In(kUploadStepMs);
      Timer10.SetEnabled(true);
      return;
    }
    After(kNamesAfterUploadMs, [this] {
      DeviceSession& s = Session();
      s.RxHex.clear();
      // The names reply fills the lists. The upload ends when it has come (or when it is overdue): a poll or a
      // request started before would clear or cut into the 412 bytes still on their way.
      Transmit(QueryGroupNames(s.DeviceIndex));
      namesAsked_ = true;
      After(kNamesWaitMs, [this] { End(); });
    });
  }, [this, n](bool) { Stop(n); });
}

void AllGroupsUpload::Stop(int group) {
  // The groups after it are not sent: the unit would hold a file's groups with a gap nobody knows of.
  stoppedAt_ = group;
  FinishRefused(QStringLiteral("group %1 could not be sent").arg(group));
}

void AllGroupsUpload::OnReply(const Reply& reply) {
  if (namesAsked_ && std::holds_alternative<rx::Names>(reply)) End();
}

void AllGroupsUpload::End() { Finish(Outcome::Done); }

void AllGroupsUpload::CleanUp() {
  Timer10.SetEnabled(false);
  namesAsked_ = false;
}

// --- Initial data load -----------------------------------------------------------------------------------------

VerbResult InitialDataLoad::BeginFromDevice(int sourceId) {
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  if (sourceId < 1 || sourceId > 255) return VerbResult::Refused;
  sourceId_ = sourceId;
  block_.clear();
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

VerbResult InitialDataLoad::BeginFromFile(const std::string& block) {
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  if (!IsBlock(block)) return VerbResult::Refused;
  sourceId_ = 0;
  block_ = block;
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

void InitialDataLoad::Run() {
  copying_ = false;
  if (sourceId_ == 0) {
    copying_ = true;
    Session().PendingBlock = block_;
    Copy(kActiveHeaderToBodyMs);
    return;
  }
  DeviceSession& s = Session();
  s.flags.AwaitKeep = true;
  s.RxHex.clear();
  Transmit(QueryCurrentBlock(static_cast<std::uint8_t>(sourceId_ - 1)));
  ArmTimeout("Timer332", kSourceTimeoutMs);
}

void InitialDataLoad::OnReply(const Reply& reply) {
  const auto* block = std::get_if<rx::ActiveGroup>(&reply);
  if (!block || block->route != rx::BlockRoute::Keep || copying_) return;
  DisarmTimeout();
  block_ = block->block;
  copying_ = true;
  emit SourceAnswered();
  After(kCopyStartMs, [this] { Copy(1000); });
}

void InitialDataLoad::Copy(int secondPauseMs) {
  // Two status queries first (to every unit: nothing answers them), then the block twice, then the window.
  const std::uint8_t d = Session().DeviceIndex;
  After(500, [this, d, secondPauseMs] {
    Transmit(QueryStatus(d));
    After(500, [this, d, secondPauseMs] {
      Transmit(QueryStatus(d));
      After(500, [this, secondPauseMs] {
        UploadBlock(WriteBlockHeader(Session().DeviceIndex), block_, 0, kActiveHeaderToBodyMs, [this, secondPauseMs] {
          After(1000, [this, secondPauseMs] {
            UploadBlock(WriteBlockHeader(Session().DeviceIndex), block_, 0, secondPauseMs, [this] {
              Backend().ApplyBlock(block_);
              After(1000, [this] { Finish(Outcome::Done); });
            });
          });
        });
      });
    });
  });
}

void InitialDataLoad::CleanUp() {
  // A source that answers after the time-out is not copied: the user has been told it did not answer and may have
  // chosen another way meanwhile.
  Session().flags.AwaitKeep = false;
}

}  // namespace k7310
