// What sending a group would change, by field name and value as a user reads them: the comparison of what a unit
// (or a file) holds with what would replace it, one line a record ("High EQ band 3: 1.00 kHz -> 1.25 kHz, gain
// -3.0 -> -4.5 dB", "name: Usr0 -> Live"), and of all 20 stored groups at once (which are identical, which differ
// and how). The fields come from the read-back's table (presets/block_fields.h); this only groups and words them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "presets/block_fields.h"

namespace k7310 {

// One group as a side of a comparison: its block text (664 hexadecimal characters), and its name as text where the
// side has one (a unit's stored group has one; a file has none).
struct GroupSide {
  std::string block;
  std::optional<std::string> name;
};

struct GroupChanges {
  // Field by field: `held` is the value before (what is there now), `sent` the value after (what would replace it).
  std::vector<FieldDifference> fields;
  // The name before and after, when both sides have one and they differ.
  std::optional<std::string> nameBefore, nameAfter;

  bool Identical() const { return fields.empty() && !nameBefore; }
  // One line a record, in the order of the block, the name last.
  std::vector<std::string> Lines() const;
};

// What replacing `before` by `after` changes. The header, checksum and end byte are not compared (a file keeps the
// device index of the unit it came from); names only when both sides have one.
GroupChanges CompareGroup(const GroupSide& before, const GroupSide& after);

// The lines of a comparison's fields, one per record: "High EQ band 3: 1.00 kHz -> 1.25 kHz, gain -3.0 -> -4.5 dB".
// A unit both values share is written once, after the second (frequencies keep theirs: Hz and kHz may meet).
std::vector<std::string> ChangeLines(const std::vector<FieldDifference>& fields);

struct AllGroupsChanges {
  std::vector<GroupChanges> groups;  // stored group n at n - 1

  std::vector<int> Identical() const;  // numbers 1..20
  std::vector<int> Differing() const;
  // "group 3: High EQ band 3: ...", for every differing group in order.
  std::vector<std::string> Lines() const;
  // "groups identical: 1, 2, 4-20; differing: 3".
  std::string Summary() const;
};

// The 20 stored groups: `before` and `after` have 20 sides each (fewer compare as many as both have).
AllGroupsChanges CompareAllGroups(std::span<const GroupSide> before, std::span<const GroupSide> after);

// "1, 2, 4-20"; "none" for no group.
std::string GroupListText(const std::vector<int>& groups);

}  // namespace k7310
