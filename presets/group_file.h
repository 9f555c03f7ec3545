// Group files on the PC: one group block per line, 664 hexadecimal characters, each line ended by CR LF. A group file
// holds the active group (one line, 666 bytes), an all-groups file the 20 stored groups (20 lines, 13,320 bytes).
// Reading splits a file into lines as a text editor does and checks it; writing makes the file's text. A file that
// fails its checks gives no block at all, so nothing of it can reach a unit. Every line is a unit's reply as it came,
// so its checksum byte (block byte 330) is the XOR of its bytes 3..329: a changed digit anywhere breaks that, and the
// file is damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/group_block.h"  // BlockChecksum

namespace k7310 {

inline constexpr int kAllGroupsFileLines = 20;
// A file longer than this is no group file (an all-groups file has 13,320 bytes): it is not read further.
inline constexpr std::size_t kGroupFileReadLimit = 1 << 20;

// The lines of a file's text: CR LF, LF and CR each end a line; a line break at the very end adds no empty line,
// two at the end add one.
std::vector<std::string> FileLines(std::string_view text);

// True when the text is pairs of hexadecimal digits only (either case).
bool IsHexPairs(std::string_view text);

// The checksum the block carries (its byte 330).
std::uint8_t CarriedChecksum(std::string_view block);
// 664 hexadecimal digits whose checksum byte fits the bytes before it: a block as a unit sent it.
bool IsWholeBlock(std::string_view text);

enum class FileCheck {
  Ok,
  Empty,    // no content at all (an empty file)
  Damaged,  // "File damaged."
};

// Why a file is damaged, and where: the first fault found, reading the file from its start.
struct FileDamage {
  enum class Kind {
    None,
    LineCount,  // an all-groups file without exactly 20 lines (`count` lines)
    Length,     // a line (or, line 0, the lines of a one-group file joined) of `count` characters, not 664
    NotHex,     // character `column` of the line is no hexadecimal digit
    Checksum,   // the line carries checksum `carried`, its bytes give `computed`
  };
  Kind kind = Kind::None;
  int line = 0;  // 1-based line of the file; 0: the file as a whole
  std::size_t count = 0;
  std::size_t column = 0;  // 1-based
  int carried = 0;
  int computed = 0;
  bool operator==(const FileDamage&) const = default;
};
// The damage in plain English, for the command-line tool ("line 3: checksum 5D, its bytes give 3A").
std::string DescribeDamage(const FileDamage& damage);

struct CheckedGroupFile {
  FileCheck result = FileCheck::Empty;
  std::string block;  // the 664 characters, upper-case (only when Ok)
  FileDamage damage;  // only when Damaged
};
// A group file: its lines joined without separators must be exactly 664 hexadecimal characters (so one block split
// over two lines is taken, an all-groups file is not) with a fitting checksum.
CheckedGroupFile CheckGroupFile(std::string_view text);

struct CheckedAllGroupsFile {
  FileCheck result = FileCheck::Empty;
  std::vector<std::string> blocks;  // 20 blocks of 664 characters, upper-case (only when Ok)
  FileDamage damage;                // only when Damaged
};
// An all-groups file: exactly 20 lines, each exactly 664 hexadecimal characters with a fitting checksum.
CheckedAllGroupsFile CheckAllGroupsFile(std::string_view text);

// The text of a file holding these blocks: each upper-case, each followed by CR LF.
std::string GroupFileText(std::span<const std::string> blocks);

}  // namespace k7310
