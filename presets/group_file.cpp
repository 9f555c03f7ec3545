/*
 * Reads and writes group files as plain text. FileLines splits text into lines, and BlockDamage
 * checks one candidate block for length, then hex digits, then checksum. CheckGroupFile applies
 * that check to the joined lines, and CheckAllGroupsFile applies it to each of exactly 20 lines.
 * Blocks are returned, upper-cased, only when every check passes; otherwise the first fault comes
 * back as a FileDamage with its line and column mapped onto the file, which DescribeDamage words
 * in English. GroupFileText goes the other way, writing each block upper-cased and followed by CR
 * LF.
 */
#include "presets/group_file.h"

#include <algorithm>
#include <cstdio>

#include "protocol/group_block.h"
#include "protocol/hex_text.h"

namespace k7310 {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

constexpr std::size_t kChecksumByte = kBlockSize - 2;  // 330

// Byte n occupies characters 2n and 2n+1, high digit first, so checksum byte 330 is read from
// characters 660 and 661.
int ByteAt(std::string_view t, std::size_t n) { return 16 * HexDigitValue(t[2 * n]) + HexDigitValue(t[2 * n + 1]); }

// The first fault of a text that should be one block, `line` and `column` counted from where the text starts.
FileDamage BlockDamage(std::string_view t, int line) {
  // Checks stop at the first fault: a wrong length is reported before any bad digit, and the
  // checksum is compared only once the text is known to be 664 hex digits.
  if (t.size() != kBlockTextLength) return {FileDamage::Kind::Length, line, t.size()};
  const auto bad = std::find_if(t.begin(), t.end(), [](char c) { return !IsHexDigit(c); });
  if (bad != t.end())
    return {FileDamage::Kind::NotHex, line, 0, static_cast<std::size_t>(bad - t.begin()) + 1};
  const int carried = CarriedChecksum(t), computed = BlockChecksum(t);
  if (carried != computed) return {FileDamage::Kind::Checksum, line, 0, 0, carried, computed};
  return {};
}

}  // namespace

std::uint8_t CarriedChecksum(std::string_view block) { return static_cast<std::uint8_t>(ByteAt(block, kChecksumByte)); }

bool IsWholeBlock(std::string_view text) { return BlockDamage(text, 0).kind == FileDamage::Kind::None; }

std::string DescribeDamage(const FileDamage& d) {
  char text[128];
  switch (d.kind) {
    case FileDamage::Kind::None: return {};
    case FileDamage::Kind::LineCount:
      std::snprintf(text, sizeof text, "%zu lines, an all-groups file has %d", d.count, kAllGroupsFileLines);
      break;
    case FileDamage::Kind::Length:
      if (d.line == 0)
        std::snprintf(text, sizeof text, "its lines hold %zu characters, a group has %zu", d.count, kBlockTextLength);
      else
        std::snprintf(text, sizeof text, "line %d has %zu characters, a group has %zu", d.line, d.count,
                      kBlockTextLength);
      break;
    case FileDamage::Kind::NotHex:
      std::snprintf(text, sizeof text, "line %d, character %zu is no hexadecimal digit", d.line, d.column);
      break;
    case FileDamage::Kind::Checksum:
      std::snprintf(text, sizeof text, "line %d: checksum %02X, its bytes give %02X", d.line, d.carried, d.computed);
      break;
  }
  return text;
}

std::vector<std::string> FileLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF counts as one break, while a lone CR or a lone LF each end a line, so "A\r\rB" gives
      // "A", "", "B".
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // Text after the last break becomes a final line; a trailing break adds no empty line.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool IsHexPairs(std::string_view text) {
  return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), IsHexDigit);
}

CheckedGroupFile CheckGroupFile(std::string_view text) {
  const std::vector<std::string> lines = FileLines(text);
  std::string joined;
  for (const std::string& line : lines) joined += line;
  // A file holding only line breaks joins to nothing and counts as Empty, not Damaged.
  if (joined.empty()) return {FileCheck::Empty, {}, {}};
  FileDamage damage = BlockDamage(joined, 0);
  if (damage.kind == FileDamage::Kind::None) return {FileCheck::Ok, Upper(joined), {}};
  if (damage.kind != FileDamage::Kind::Length) {
    // The line of the file that holds the fault (the checksum's first digit), and the character within it.
    std::size_t at = damage.kind == FileDamage::Kind::NotHex ? damage.column - 1 : 2 * kChecksumByte;
    std::size_t k = 0;
    while (k + 1 < lines.size() && at >= lines[k].size()) at -= lines[k++].size();
    damage.line = static_cast<int>(k) + 1;
    if (damage.kind == FileDamage::Kind::NotHex) damage.column = at + 1;
  }
  return {FileCheck::Damaged, {}, damage};
}

CheckedAllGroupsFile CheckAllGroupsFile(std::string_view text) {
  const std::vector<std::string> lines = FileLines(text);
  // A file with no lines is Empty. Any count other than 20 is LineCount damage, so a one-group
  // file fails here.
  if (lines.empty()) return {FileCheck::Empty, {}, {}};
  if (lines.size() != static_cast<std::size_t>(kAllGroupsFileLines))
    return {FileCheck::Damaged, {}, {FileDamage::Kind::LineCount, 0, lines.size()}};
  CheckedAllGroupsFile out{FileCheck::Ok, {}, {}};
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const FileDamage damage = BlockDamage(lines[k], static_cast<int>(k) + 1);
    // The first damaged line ends the check, and no partial list of blocks is returned.
    if (damage.kind != FileDamage::Kind::None) return {FileCheck::Damaged, {}, damage};
    out.blocks.push_back(Upper(lines[k]));
  }
  return out;
}

std::string GroupFileText(std::span<const std::string> blocks) {
  std::string text;
  // The reserve assumes each block is kBlockTextLength characters plus two for CR LF.
  text.reserve(blocks.size() * (kBlockTextLength + 2));
  for (const std::string& block : blocks) {
    text += Upper(block);
    text += "\r\n";
  }
  return text;
}

}  // namespace k7310
