#include "presets/backend/group_verify.h"

#include <algorithm>

#include "link/device_backend.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"
#include "presets/group_file.h"

namespace k7310 {

VerbResult GroupReadBack::Begin(std::vector<Target> targets) {
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  if (Backend().Session().DeviceIndex == kBroadcastIndex) return VerbResult::InBroadcast;
  const auto bad = [](const Target& t) {
    return t.group < 0 || t.group > kGroupCount || t.sent.size() != kBlockTextLength || !IsHexPairs(t.sent);
  };
  if (targets.empty() || std::any_of(targets.begin(), targets.end(), bad)) return VerbResult::Refused;
  targets_ = std::move(targets);
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

bool GroupReadBack::Matches() const {
  return Result() == Outcome::Done && held_.size() == targets_.size() &&
         std::all_of(differences_.begin(), differences_.end(), [](const auto& d) { return d.empty(); });
}

void GroupReadBack::Run() {
  differences_.clear();
  held_.clear();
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
    s.DumpCount = 0;
    Transmit(ReadStoredGroup(s.DeviceIndex, t.group));
  }
  ArmTimeout("ReadBackTimeout", kReadBackTimeoutMs);
  ReportProgress(static_cast<int>(100 * held_.size() / targets_.size()));
}

void GroupReadBack::OnReply(const Reply& reply) {
  if (held_.size() >= targets_.size()) return;
  const Target& t = targets_[held_.size()];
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
  if (held_.size() == targets_.size()) {
    ReportProgress(100);
    Finish(Outcome::Done);
    return;
  }
  After(kReadBackSettleMs, [this] { ReadNext(); });
}

void GroupReadBack::CleanUp() {
  DeviceSession& s = Session();
  s.flags.AwaitDumpOne = false;
  s.flags.AwaitDumpAll = false;
  s.DumpCount = 0;
}

}  // namespace k7310
