#include "presets/backend/group_verify.h"

#include <algorithm>

#include "link/device_backend.h"
#include "presets/group_file.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"

namespace k7310 {

VerbResult GroupReadBack::Begin(std::vector<Target> targets) {
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  if (Backend().Session().DeviceIndex == kBroadcastIndex) return VerbResult::InBroadcast;
  const bool bad = targets.empty() || std::any_of(targets.begin(), targets.end(), [](const Target& t) {
                     return t.group < 0 || t.group > kGroupCount || t.sent.size() != kBlockTextLength ||
                            !IsHexPairs(t.sent);
                   });
  if (bad) return VerbResult::Refused;
  targets_ = std::move(targets);
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

bool GroupReadBack::Matches() const {
  return Result() == Outcome::Done && differences_.size() == targets_.size() &&
         std::all_of(differences_.begin(), differences_.end(), [](const auto& d) { return d.empty(); });
}

void GroupReadBack::Run() {
  differences_.clear();
  at_ = 0;
  After(kReadBackSettleMs, [this] { Next(); });
}

void GroupReadBack::Next() {
  if (at_ >= targets_.size()) {
    Finish(Outcome::Done);
    return;
  }
  DeviceSession& s = Session();
  s.RxHex.clear();
  const int group = targets_[at_].group;
  if (group == 0) {
    s.flags.AwaitDumpOne = true;
    Transmit(QueryCurrentBlock(s.DeviceIndex));
  } else {
    // One stored block at a time: the count stays below the end of a download.
    s.DumpCount = 0;
    s.flags.AwaitDumpAll = true;
    Transmit(ReadStoredGroup(s.DeviceIndex, group));
  }
  ArmTimeout("ReadBackTimeout", kReadBackTimeoutMs);
}

void GroupReadBack::OnReply(const Reply& reply) {
  if (at_ >= targets_.size()) return;
  std::string block;
  if (const auto* a = std::get_if<rx::ActiveGroup>(&reply); a && a->route == rx::BlockRoute::DumpOne)
    block = a->block;
  else if (const auto* g = std::get_if<rx::StoredGroup>(&reply))
    block = g->block;
  else
    return;
  DisarmTimeout();
  Session().flags.AwaitDumpOne = Session().flags.AwaitDumpAll = false;
  Session().DumpCount = 0;
  differences_.push_back(CompareBlocks(targets_[at_].sent, block));
  ++at_;
  After(kReadBackSettleMs, [this] { Next(); });
}

void GroupReadBack::CleanUp() {
  Session().flags.AwaitDumpOne = false;
  Session().flags.AwaitDumpAll = false;
  Session().DumpCount = 0;
}

}  // namespace k7310
