// A group opened from a file to be edited with no unit: a one-group file, or one group chosen of an all-groups file.
// It keeps the file's blocks as read (so that an all-groups file's other 19 lines are written back as they were),
// the chosen group's block as it now stands, and the block last saved, so that it knows whether it has unsaved
// changes. Plain text in and out: reading and writing the disk is the caller's (atomically, see
// presets/backend/group_files.h and ctl/files.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "presets/group_file.h"
#include "protocol/model.h"

namespace k7310 {

class GroupDocument {
 public:
  // What opening a file's text gave.
  struct Opened;

  // A one-group file (`group` < 0), or group `group` (0..19) of an all-groups file. An all-groups file opened
  // without a group, a one-group file opened with one, or a damaged file gives no document (see Opened).
  static Opened Open(std::string_view fileText, int group);
  // True when the text is an all-groups file that passes its checks (the window then asks which group).
  static bool IsAllGroupsText(std::string_view fileText);

  // The group's block as it now stands (664 upper-case hexadecimal digits, checksum fitting).
  const std::string& Block() const { return block_; }
  // The group of an all-groups file (0..19), -1 for a one-group file.
  int Group() const { return group_; }
  bool FromAllGroupsFile() const { return group_ >= 0; }
  // The block differs from the one last read or saved.
  bool Modified() const { return block_ != saved_; }

  // The model's values written into the block (nothing else of it changes).
  void Take(const ParameterModel& m);
  // The block as a model (device settings left as `m` holds them).
  void Show(ParameterModel& m) const;

  // The file's blocks as Save writes them: the one group, or the 20 of an all-groups file with the group's replaced.
  std::vector<std::string> SaveBlocks() const;
  // Their text (GroupFileText).
  std::string SaveText() const;
  // The text of a one-group file of the group (Save As of a group of an all-groups file makes one).
  std::string OneGroupText() const;
  // The text written has reached the disk: `asOneGroup` after Save As as a one-group file.
  void Saved(bool asOneGroup);
  // Unsaved changes dropped: the block as last read or saved.
  void Revert() { block_ = saved_; }

 private:
  std::vector<std::string> blocks_;  // the file's blocks as last saved: 1, or 20
  int group_ = -1;
  std::string block_;
  std::string saved_;
};

struct GroupDocument::Opened {
  enum class Result { Ok, Empty, Damaged, NeedsGroup, NotAllGroups, GroupOutOfRange } result = Result::Empty;
  GroupDocument document;  // only when Ok
  FileDamage damage;       // only when Damaged
};

}  // namespace k7310
