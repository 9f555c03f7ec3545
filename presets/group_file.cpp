#include "presets/group_file.h"

#include <algorithm>

#include "protocol/group_block.h"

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

bool IsBlockLine(std::string_view line) { return line.size() == kBlockTextLength && IsHexPairs(line); }

}  // namespace

std::vector<std::string> FileLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool IsHexPairs(std::string_view text) {
  return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), IsHexDigit);
}

CheckedGroupFile CheckGroupFile(std::string_view text) {
  std::string joined;
  for (const std::string& line : FileLines(text)) joined += line;
  if (joined.empty()) return {FileCheck::Empty, {}};
  if (!IsBlockLine(joined)) return {FileCheck::Damaged, {}};
  return {FileCheck::Ok, Upper(joined)};
}

CheckedAllGroupsFile CheckAllGroupsFile(std::string_view text) {
  const std::vector<std::string> lines = FileLines(text);
  if (lines.empty()) return {FileCheck::Empty, {}};
  if (lines.size() != static_cast<std::size_t>(kAllGroupsFileLines)) return {FileCheck::Damaged, {}};
  CheckedAllGroupsFile out{FileCheck::Ok, {}};
  for (const std::string& line : lines) {
    if (!IsBlockLine(line)) return {FileCheck::Damaged, {}};
    out.blocks.push_back(Upper(line));
  }
  return out;
}

std::string GroupFileText(std::span<const std::string> blocks) {
  std::string text;
  text.reserve(blocks.size() * (kBlockTextLength + 2));
  for (const std::string& block : blocks) {
    text += Upper(block);
    text += "\r\n";
  }
  return text;
}

}  // namespace k7310
