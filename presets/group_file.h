// Group files on the PC: one group block per line, 664 hexadecimal characters, each line ended by CR LF. A group file
// holds the active group (one line, 666 bytes), an all-groups file the 20 stored groups (20 lines, 13,320 bytes).
// Reading splits a file into lines as a text editor does and checks it; writing makes the file's text. A file that
// fails its checks gives no block at all, so nothing of it can reach a unit.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace k7310 {

inline constexpr int kAllGroupsFileLines = 20;
// A file longer than this is no group file (an all-groups file has 13,320 bytes): it is not read further.
inline constexpr std::size_t kGroupFileReadLimit = 1 << 20;

// The lines of a file's text: CR LF, LF and CR each end a line; a line break at the very end adds no empty line,
// two at the end add one.
std::vector<std::string> FileLines(std::string_view text);

// True when the text is pairs of hexadecimal digits only (either case).
bool IsHexPairs(std::string_view text);

enum class FileCheck {
  Ok,
  Empty,    // no content at all (an empty file)
  Damaged,  // "File damaged."
};

struct CheckedGroupFile {
  FileCheck result = FileCheck::Empty;
  std::string block;  // the 664 characters, upper-case (only when Ok)
};
// A group file: its lines joined without separators must be exactly 664 hexadecimal characters (so one block split
// over two lines is taken, an all-groups file is not).
CheckedGroupFile CheckGroupFile(std::string_view text);

struct CheckedAllGroupsFile {
  FileCheck result = FileCheck::Empty;
  std::vector<std::string> blocks;  // 20 blocks of 664 characters, upper-case (only when Ok)
};
// An all-groups file: exactly 20 lines, each exactly 664 hexadecimal characters.
CheckedAllGroupsFile CheckAllGroupsFile(std::string_view text);

// The text of a file holding these blocks: each upper-case, each followed by CR LF.
std::string GroupFileText(std::span<const std::string> blocks);

}  // namespace k7310
