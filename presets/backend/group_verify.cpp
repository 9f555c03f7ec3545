/*
 * Reads the targets back one request at a time. Run waits kReadBackSettleMs, then ReadNext asks
 * for the active or a stored group and arms a timeout. OnReply hands the matching reply to Take,
 * which stores the block and its differences and schedules the next read. After the last block, if
 * any target carries a name, one names query follows, and CompareNames appends the name
 * differences before finishing. held_.size() is the index of the target under way, so held_ and
 * differences_ grow in step.
 */
#include "presets/backend/group_verify.h"

#include <algorithm>

#include "backend/device_backend.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"
#include "presets/group_file.h"

namespace k7310 {

VerbResult GroupReadBack::Begin(std::vector<Target> targets) {
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  if (Backend().Session().DeviceIndex == kBroadcastIndex) return VerbResult::InBroadcast;
  const auto bad = [](const Target& t) {
    // A name is checked only for a stored group, because CompareNames indexes names by group - 1;
    // group 0 with a name is refused.
    return t.group < 0 || t.group > kGroupCount || t.sent.size() != kBlockTextLength || !IsHexPairs(t.sent) ||
           (t.name && t.group == 0);
  };
  if (targets.empty() || std::any_of(targets.begin(), targets.end(), bad)) return VerbResult::Refused;
  targets_ = std::move(targets);
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

bool GroupReadBack::Matches() const {
  // A run that ends early (timeout, cancel) leaves held_ shorter than targets_, so Matches is
  // false even when every difference read so far is empty.
  return Result() == Outcome::Done && held_.size() == targets_.size() &&
         std::all_of(differences_.begin(), differences_.end(), [](const auto& d) { return d.empty(); });
}

void GroupReadBack::Run() {
  differences_.clear();
  held_.clear();
  namesAsked_ = false;
  After(kReadBackSettleMs, [this] { ReadNext(); });
}

void GroupReadBack::ReadNext() {
  DeviceSession& s = Session();
  const Target& t = targets_[held_.size()];
  s.RxHex.clear();
  if (t.group == 0) {
    s.flags.AwaitDumpOne = true;
    Transmit(QueryCurrentBlock(s.DeviceIndex));
  } else {
    s.flags.AwaitDumpAll = true;
    // The stored-dump state is reset before each request, and OnReply clears it again once the
    // block arrives.
    s.DumpCount = 0;
    Transmit(ReadStoredGroup(s.DeviceIndex, t.group));
  }
  ArmTimeout("ReadBackTimeout", kReadBackTimeoutMs);
  // Progress is reported before each read: with 4 targets, the third read reports 100 * 2 / 4 =
  // 50.
  ReportProgress(static_cast<int>(100 * held_.size() / targets_.size()));
}

void GroupReadBack::OnReply(const Reply& reply) {
  if (namesAsked_ && std::holds_alternative<rx::Names>(reply)) {
    DisarmTimeout();
    CompareNames();
    return;
  }
  // Once every block is held, further block replies are ignored; only the names reply is still
  // taken.
  if (held_.size() >= targets_.size()) return;
  const Target& t = targets_[held_.size()];
  // An active block counts only when it came by the DumpOne route and group 0 is under way, and a
  // stored block counts only for a stored target. Any other reply is dropped and the timeout keeps
  // running.
  if (const auto* block = std::get_if<rx::ActiveGroup>(&reply); block && block->route == rx::BlockRoute::DumpOne) {
    if (t.group == 0) Take(block->block);
  } else if (const auto* stored = std::get_if<rx::StoredGroup>(&reply); stored && t.group != 0) {
    Session().flags.AwaitDumpAll = false;
    Session().DumpCount = 0;
    Take(stored->block);
  }
}

void GroupReadBack::Take(const std::string& block) {
  DisarmTimeout();
  const Target& t = targets_[held_.size()];
  held_.push_back(block);
  differences_.push_back(CompareBlocks(t.sent, block));
  if (held_.size() < targets_.size()) {
    After(kReadBackSettleMs, [this] { ReadNext(); });
    return;
  }
  if (std::none_of(targets_.begin(), targets_.end(), [](const Target& t) { return t.name.has_value(); })) {
    ReportProgress(100);
    Finish(Outcome::Done);
    return;
  }
  After(kReadBackSettleMs, [this] {
    // The names reply (412 bytes) fills the session's list.
    DeviceSession& s = Session();
    s.RxHex.clear();
    namesAsked_ = true;
    Transmit(QueryGroupNames(s.DeviceIndex));
    ArmTimeout("ReadBackTimeout", kReadBackTimeoutMs);
  });
}

void GroupReadBack::CompareNames() {
  const GroupNames& names = Session().GroupName;
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    const Target& t = targets_[i];
    if (!t.name) continue;
    const GroupNameBytes& bytes = names[static_cast<std::size_t>(t.group - 1)];
    // The held name is the bytes up to the first zero; a field with no zero is taken whole.
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const std::string held(bytes.begin(), end);
    if (held != *t.name) differences_[i].push_back({"name", *t.name, held});
  }
  ReportProgress(100);
  Finish(Outcome::Done);
}

void GroupReadBack::CleanUp() {
  namesAsked_ = false;
  DeviceSession& s = Session();
  s.flags.AwaitDumpOne = false;
  s.flags.AwaitDumpAll = false;
  s.DumpCount = 0;
}

}  // namespace k7310
