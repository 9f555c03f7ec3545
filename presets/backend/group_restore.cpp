/*
 * Restores groups into a unit's stored groups one at a time: each block is uploaded into the
 * active set, then stored under its number and name, and the next group starts only once the unit
 * acknowledges the store. Unless a final active block is given, Run first reads the active set;
 * that block, or the given one, goes back last and is applied to the model. A cancel takes effect
 * between groups, and the active set is still put back.
 */
#include "presets/backend/group_restore.h"

#include <algorithm>

#include "backend/device_backend.h"
#include "presets/backend/group_actions.h"
#include "presets/group_file.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"

namespace k7310 {

VerbResult GroupsRestore::Begin(std::vector<Group> groups, std::optional<std::string> finalActive) {
  if (!Backend().LinkOpen()) return VerbResult::NoLink;
  if (Backend().Session().DeviceIndex == kBroadcastIndex) return VerbResult::InBroadcast;
  // Indexed by group number, with slot 0 unused; a number given twice, say 3 and 3, refuses the
  // whole call.
  std::vector<bool> seen(kGroupCount + 1, false);
  for (const Group& g : groups) {
    if (g.number < 1 || g.number > kGroupCount || seen[static_cast<std::size_t>(g.number)] || !IsWholeBlock(g.block))
      return VerbResult::Refused;
    seen[static_cast<std::size_t>(g.number)] = true;
  }
  // Checked after the loop, which an empty list passes untouched.
  if (groups.empty() || (finalActive && !IsWholeBlock(*finalActive))) return VerbResult::Refused;
  // Names are trimmed here, and one longer than the 20-byte field refuses the call; the members
  // change only after every check has passed.
  for (Group& g : groups) {
    const std::optional<std::string> name = NameAsStored(g.name);
    if (!name) return VerbResult::Refused;
    g.name = *name;
  }
  groups_ = std::move(groups);
  finalActive_ = std::move(finalActive);
  return StartOnRunner() ? VerbResult::Queued : VerbResult::Busy;
}

void GroupsRestore::Run() {
  original_.clear();
  written_.clear();
  next_ = 0;
  current_ = 0;
  awaitingAck_ = false;
  awaitingActive_ = false;
  ReportProgress(0);
  After(kRestoreSettleMs, [this] {
    if (finalActive_) {
      NextGroup();
      return;
    }
    // The active set is put back at the end as the unit holds it now.
    DeviceSession& s = Session();
    s.RxHex.clear();
    s.flags.AwaitDumpOne = true;
    awaitingActive_ = true;
    Transmit(QueryCurrentBlock(s.DeviceIndex));
    ArmTimeout("ActiveReadTimeout", kActiveReadTimeoutMs);
  });
}

void GroupsRestore::OnReply(const Reply& reply) {
  // Only a block routed to DumpOne while the start-up read is pending counts here; other replies
  // pass by.
  if (const auto* block = std::get_if<rx::ActiveGroup>(&reply);
      block && awaitingActive_ && block->route == rx::BlockRoute::DumpOne) {
    DisarmTimeout();
    awaitingActive_ = false;
    Session().flags.AwaitDumpOne = false;
    original_ = block->block;
    After(kRestoreSettleMs, [this] { NextGroup(); });
    return;
  }
  if (std::holds_alternative<rx::StoreAck>(reply) && awaitingAck_) {
    DisarmTimeout();
    awaitingAck_ = false;
    const Group& g = groups_[next_];
    written_.push_back(g.number);
    // The session's list follows, as after a store from the window.
    auto& stored = Session().GroupName[static_cast<std::size_t>(g.number - 1)];
    // Zero-filled first, so a name shorter than the old one leaves no trailing bytes; NameAsStored
    // kept it within the 20 bytes.
    stored.fill(0);
    std::copy(g.name.begin(), g.name.end(), stored.begin());
    ++next_;
    current_ = 0;
    // The last tenth of the bar is putting the active set back.
    ReportProgress(static_cast<int>(90 * next_ / groups_.size()));
    After(kRestoreSettleMs, [this] { NextGroup(); });
  }
}

void GroupsRestore::NextGroup() {
  if (next_ == groups_.size() || Cancelled()) {
    PutBackActive();
    return;
  }
  const Group& g = groups_[next_];
  current_ = g.number;
  UploadActive(g.block, [this] {
    // The unit takes the block without a word; after Timer10's pace it stores it with its name.
    After(kUploadStepMs, [this] {
      const Group& g = groups_[next_];
      DeviceSession& s = Session();
      s.RxHex.clear();
      if (!Transmit(StoreGroup(s.DeviceIndex, g.number, g.name))) {
        FinishRefused(QStringLiteral("the store of group %1 was not sent").arg(g.number));
        return;
      }
      awaitingAck_ = true;
      ArmTimeout("StoreAckTimeout", kStoreAckTimeoutMs);
    });
  });
}

void GroupsRestore::PutBackActive() {
  // A given final block wins; otherwise the block read at the start goes back.
  const std::string& block = finalActive_ ? *finalActive_ : original_;
  UploadActive(block, [this, block] {
    // The model shows what the active set holds.
    Backend().ApplyBlock(block);
    After(kUploadStepMs, [this] {
      ReportProgress(100);
      Finish(Cancelled() ? Outcome::Cancelled : Outcome::Done);
    });
  });
}

void GroupsRestore::UploadActive(const std::string& block, std::function<void()> then) {
  UploadBlock(WriteBlockHeader(Session().DeviceIndex), block, 0, kActiveHeaderToBodyMs, std::move(then));
}

// Clears the routing flag and both waits whatever the ending, so no later reply is taken as part
// of this restore.
void GroupsRestore::CleanUp() {
  Session().flags.AwaitDumpOne = false;
  awaitingAck_ = false;
  awaitingActive_ = false;
}

}  // namespace k7310
