// Arbitrary bytes as a group file, through the one-group and the all-groups checks.
// Properties: a file that fails a check gives no block, so nothing of it can reach a unit; a file without content is
// Empty, never Damaged; a one-group file passes exactly when its text without line breaks is 664 hexadecimal
// digits whose checksum byte is the frame checksum of the bytes before it, and an all-groups file's 20 blocks joined
// are its text without line breaks; a damaged file names a fault; every block given is 664
// upper-case hexadecimal digits whose upload body can be built (its payload, the checksum of the frame it completes,
// the end byte); the text a save writes of the blocks passes the same check and gives them back; no file passes
// both checks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "presets/group_file.h"
#include "protocol/catalogue.h"
#include "protocol/frame.h"
#include "protocol/group_block.h"

namespace {

using namespace k7310;

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool IsHex(char c) { return IsUpperHex(c) || (c >= 'a' && c <= 'f'); }

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The text without its line breaks: what a file's lines joined give.
std::string WithoutBreaks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

// 664 hexadecimal digits whose byte 330 is the XOR of bytes 3..329: a block as a unit sends it.
bool FitsItsChecksum(std::string_view text) {
  Bytes bytes;
  return text.size() == kBlockTextLength && ParseHexText(text, bytes) && bytes.size() == kBlockSize &&
         bytes[kBlockSize - 2] == FrameChecksum(bytes, kBlockSize - 3);
}

// A block a check gave: 664 upper-case hex digits, and an upload body for any unit and target.
void CheckBlock(const std::string& block, std::uint8_t d, int target) {
  K7310_FUZZ_CHECK(block.size() == kBlockTextLength);
  K7310_FUZZ_CHECK(std::all_of(block.begin(), block.end(), IsUpperHex));
  const Bytes body = BuildBlockBody(block, d, target);
  K7310_FUZZ_CHECK(body.size() == kBlockBodySize && body.back() == kEnd);
  Bytes bytes;
  K7310_FUZZ_CHECK(ParseHexText(block, bytes) && bytes.size() == kBlockSize);
  K7310_FUZZ_CHECK(std::equal(body.begin(), body.end() - 2, bytes.begin() + kHeaderSize));
  Bytes frame = target == 0 ? WriteBlockHeader(d) : WriteStoredGroupHeader(d, target);
  frame.insert(frame.end(), body.begin(), body.end() - 2);
  K7310_FUZZ_CHECK(body[kBlockPayloadSize] == FrameChecksum(frame, frame.size() - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string joined = WithoutBreaks(text);
  const auto d = static_cast<std::uint8_t>(size & 0xFF);
  const int target = static_cast<int>(size % 21);

  const CheckedGroupFile one = CheckGroupFile(text);
  const bool oneBlock = joined.size() == kBlockTextLength && std::all_of(joined.begin(), joined.end(), IsHex) &&
                        FitsItsChecksum(joined);
  K7310_FUZZ_CHECK((one.result == FileCheck::Empty) == joined.empty());
  K7310_FUZZ_CHECK((one.result == FileCheck::Ok) == oneBlock);
  K7310_FUZZ_CHECK((one.result == FileCheck::Damaged) == (one.damage.kind != FileDamage::Kind::None));
  if (one.result != FileCheck::Ok) {
    K7310_FUZZ_CHECK(one.block.empty());
  } else {
    K7310_FUZZ_CHECK(one.block == Upper(joined));
    CheckBlock(one.block, d, target);
    const std::vector<std::string> blocks{one.block};
    const std::string saved = GroupFileText(blocks);
    K7310_FUZZ_CHECK(saved.size() == kBlockTextLength + 2);
    K7310_FUZZ_CHECK(CheckGroupFile(saved).block == one.block);
  }

  const CheckedAllGroupsFile all = CheckAllGroupsFile(text);
  K7310_FUZZ_CHECK((all.result == FileCheck::Empty) == text.empty());
  K7310_FUZZ_CHECK((all.result == FileCheck::Damaged) == (all.damage.kind != FileDamage::Kind::None));
  if (all.result != FileCheck::Ok) {
    K7310_FUZZ_CHECK(all.blocks.empty());
  } else {
    K7310_FUZZ_CHECK(all.blocks.size() == static_cast<std::size_t>(kAllGroupsFileLines));
    std::string together;
    for (std::size_t k = 0; k < all.blocks.size(); ++k) {
      CheckBlock(all.blocks[k], d, static_cast<int>(k) + 1);
      K7310_FUZZ_CHECK(FitsItsChecksum(all.blocks[k]));
      together += all.blocks[k];
    }
    K7310_FUZZ_CHECK(together == Upper(joined));
    const std::string saved = GroupFileText(all.blocks);
    K7310_FUZZ_CHECK(saved.size() == static_cast<std::size_t>(kAllGroupsFileLines) * (kBlockTextLength + 2));
    K7310_FUZZ_CHECK(CheckAllGroupsFile(saved).blocks == all.blocks);
  }
  K7310_FUZZ_CHECK(one.result != FileCheck::Ok || all.result != FileCheck::Ok);
  return 0;
}
