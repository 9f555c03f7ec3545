/*
 * Holds one group opened from file text and tracks its edits. Open validates the text as either a
 * one-group file or an all-groups file and picks the block. Take and Show move values between the
 * block and a ParameterModel, and SaveBlocks and Saved produce the file content and move the saved
 * mark. blocks_ keeps every line of the source file, so saving an all-groups file rewrites only
 * the chosen line.
 */
#include "presets/group_document.h"

#include "protocol/group_block.h"
#include "protocol/group_block.h"

namespace k7310 {

bool GroupDocument::IsAllGroupsText(std::string_view text) {
  return CheckAllGroupsFile(text).result == FileCheck::Ok;
}

GroupDocument::Opened GroupDocument::Open(std::string_view text, int group) {
  using R = Opened::Result;
  Opened out;
  // With a group number the text must be an all-groups file. A valid one-group file gets
  // NotAllGroups rather than Damaged, so the caller can tell the two cases apart.
  if (group >= 0) {
    if (group >= kAllGroupsFileLines) {
      out.result = R::GroupOutOfRange;
      return out;
    }
    CheckedAllGroupsFile all = CheckAllGroupsFile(text);
    if (all.result != FileCheck::Ok) {
      // A whole one-group file is not damaged: it is the wrong kind for a group number.
      if (CheckGroupFile(text).result == FileCheck::Ok) {
        out.result = R::NotAllGroups;
        return out;
      }
      // The damage reported here always comes from the all-groups check, e.g. a line count other
      // than 20.
      out.result = all.result == FileCheck::Empty ? R::Empty : R::Damaged;
      out.damage = all.damage;
      return out;
    }
    out.document.blocks_ = std::move(all.blocks);
    out.document.group_ = group;
    out.document.block_ = out.document.blocks_[static_cast<std::size_t>(group)];
  } else {
    // Without a group number, a valid all-groups file is refused with NeedsGroup before it could
    // fail the one-group check on its joined length.
    if (IsAllGroupsText(text)) {
      out.result = R::NeedsGroup;
      return out;
    }
    CheckedGroupFile one = CheckGroupFile(text);
    if (one.result != FileCheck::Ok) {
      out.result = one.result == FileCheck::Empty ? R::Empty : R::Damaged;
      out.damage = one.damage;
      return out;
    }
    out.document.blocks_ = {one.block};
    out.document.block_ = one.block;
  }
  // The opened block becomes the saved baseline, so Modified is false right after Open.
  out.document.saved_ = out.document.block_;
  out.result = R::Ok;
  return out;
}

void GroupDocument::Take(const ParameterModel& m) {
  std::string block = EncodeBlock(block_, m);
  // An empty result means the current block did not decode, and the block is then kept as it was.
  if (!block.empty()) block_ = std::move(block);
}

void GroupDocument::Show(ParameterModel& m) const { DecodeBlock(block_, m); }

std::vector<std::string> GroupDocument::SaveBlocks() const {
  std::vector<std::string> blocks = blocks_;
  // A one-group document has group_ -1, and its single block is slot 0.
  blocks[group_ >= 0 ? static_cast<std::size_t>(group_) : 0] = block_;
  return blocks;
}

std::string GroupDocument::SaveText() const { return GroupFileText(SaveBlocks()); }

std::string GroupDocument::OneGroupText() const { return GroupFileText(std::vector<std::string>{block_}); }

void GroupDocument::Saved(bool asOneGroup) {
  if (asOneGroup) {
    // After Save As to a one-group file, the document becomes one: its blocks shrink to this block
    // and group_ becomes -1, so later saves write a single line.
    blocks_ = {block_};
    group_ = -1;
  } else {
    blocks_[group_ >= 0 ? static_cast<std::size_t>(group_) : 0] = block_;
  }
  saved_ = block_;
}

}  // namespace k7310
