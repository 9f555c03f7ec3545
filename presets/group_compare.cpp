/*
 * Turns the field differences from CompareBlocks into readable lines and compares stored groups in
 * bulk. CompareGroup diffs one pair of sides and records a name change only when both sides carry
 * a name. CompareAllGroups pairs sides by index, and the AllGroupsChanges methods then report,
 * with 1-based group numbers, which groups are identical, which differ, and each group's lines.
 * ChangeLines merges all differences of one record into a single line, and GroupListText collapses
 * runs of three or more numbers into ranges.
 */
#include "presets/group_compare.h"

#include <algorithm>

namespace k7310 {
namespace {

// A value text counts as a number when it starts with a digit or a sign, so a text whose head is a
// word, such as "type 5", is not treated as a value with a unit.
bool IsNumber(const std::string& text) {
  return !text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '+' || text[0] == '-');
}

// "-3.0 -> -4.5 dB": a unit both values share goes once at the end; frequencies keep theirs.
std::string Arrow(const std::string& before, const std::string& after) {
  // Splits each text at its last space. For "-3.0 dB" and "-4.5 dB" the units match and both heads
  // are numbers, giving "-3.0 -> -4.5 dB". Any mismatch, including a text with no space such as
  // "mute", falls back to both full texts joined by an arrow.
  const auto a = before.rfind(' '), b = after.rfind(' ');
  if (a != std::string::npos && b != std::string::npos) {
    const std::string unit = before.substr(a + 1);
    const std::string head = before.substr(0, a), tail = after.substr(0, b);
    if (unit == after.substr(b + 1) && unit != "Hz" && unit != "kHz" && IsNumber(head) && IsNumber(tail))
      return head + " -> " + tail + " " + unit;
  }
  return before + " -> " + after;
}

// An empty name shows as "(no name)", so a change to or from an empty name still reads.
std::string NameText(const std::string& name) { return name.empty() ? "(no name)" : name; }

}  // namespace

std::vector<std::string> ChangeLines(const std::vector<FieldDifference>& fields) {
  // Records in the order they first appear; a field without a record (bytes) is a line of its own.
  std::vector<std::pair<std::string, std::string>> lines;
  for (const FieldDifference& d : fields) {
    // Differences are keyed by record name. One without a record is keyed by its field name and
    // always starts a line of its own.
    const std::string record = d.record.empty() ? d.field : d.record;
    // A lead field and a record-less field get no item prefix, so the lead's value follows the
    // record name directly, as in "High EQ band 3: 1.00 kHz -> 1.25 kHz, gain ...".
    std::string part = d.lead || d.record.empty() ? std::string() : d.item + " ";
    part += Arrow(d.held, d.sent);
    // A linear search keeps records in first-appearance order; a later difference of the same
    // record is appended after ", ".
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == record; });
    if (at == lines.end() || d.record.empty())
      lines.emplace_back(record, part);
    else
      at->second += ", " + part;
  }
  std::vector<std::string> out;
  for (const auto& [record, parts] : lines) out.push_back(record + ": " + parts);
  return out;
}

std::vector<std::string> GroupChanges::Lines() const {
  std::vector<std::string> out = ChangeLines(fields);
  // The name line comes after all field lines and appears only when CompareGroup recorded a name
  // change.
  if (nameBefore) out.push_back("name: " + NameText(*nameBefore) + " -> " + NameText(nameAfter.value_or("")));
  return out;
}

GroupChanges CompareGroup(const GroupSide& before, const GroupSide& after) {
  GroupChanges c;
  // After is passed first and before second, so that the fields' held and sent values read as
  // before and after.
  c.fields = CompareBlocks(after.block, before.block);
  // A side without a name, such as a file, never produces a name change, even when compared
  // against a named unit group.
  if (before.name && after.name && *before.name != *after.name) {
    c.nameBefore = before.name;
    c.nameAfter = after.name;
  }
  return c;
}

std::vector<int> AllGroupsChanges::Identical() const {
  std::vector<int> out;
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (groups[i].Identical()) out.push_back(static_cast<int>(i) + 1);
  return out;
}

std::vector<int> AllGroupsChanges::Differing() const {
  std::vector<int> out;
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (!groups[i].Identical()) out.push_back(static_cast<int>(i) + 1);
  return out;
}

std::vector<std::string> AllGroupsChanges::Lines() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < groups.size(); ++i)
    for (const std::string& line : groups[i].Lines()) out.push_back("group " + std::to_string(i + 1) + ": " + line);
  return out;
}

std::string AllGroupsChanges::Summary() const {
  return "groups identical: " + GroupListText(Identical()) + "; differing: " + GroupListText(Differing());
}

AllGroupsChanges CompareAllGroups(std::span<const GroupSide> before, std::span<const GroupSide> after) {
  AllGroupsChanges c;
  // Only as many groups as the shorter span holds are compared; any extra sides on the longer span
  // are ignored.
  for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
    c.groups.push_back(CompareGroup(before[i], after[i]));
  return c;
}

std::string GroupListText(const std::vector<int>& groups) {
  std::string out;
  for (std::size_t i = 0; i < groups.size();) {
    // Finds the longest run of consecutive numbers starting at i. For 1, 2, 4, 5, 6 the run 1-2
    // has only two members, so j is reset and 1 and 2 print separately, while 4..6 becomes "4-6",
    // giving "1, 2, 4-6".
    std::size_t j = i;
    while (j + 1 < groups.size() && groups[j + 1] == groups[j] + 1) ++j;
    // Three in a row or more make a range; two stay two.
    if (j < i + 2) j = i;
    if (!out.empty()) out += ", ";
    out += std::to_string(groups[i]);
    if (j > i) out += "-" + std::to_string(groups[j]);
    i = j + 1;
  }
  return out.empty() ? "none" : out;
}

}  // namespace k7310
