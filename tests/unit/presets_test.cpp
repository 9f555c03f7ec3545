// Group files: their lines, the checks a file must pass before any of it can reach a unit, the text a save writes,
// and the group name as the unit keeps it. Standard C++ only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presets/block_fields.h"
#include "presets/group_compare.h"
#include "presets/group_file.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"
#include "sim/processor.h"
#include "tests/unit/protocol_fixtures.h"

namespace k7310 {
namespace {

// A block as a unit sends it: stored group n (area 29), or the active group (n = 0, area 28); the payload bytes
// count up from `seed`, so that every block is different and holds every hex digit.
std::string Block(int n, int seed = 0) {
  static const char* d = "0123456789ABCDEF";
  std::string t = "A5A5A50452";
  t += d[n >> 4 & 15];
  t += d[n & 15];
  t += n == 0 ? "28" : "29";
  t += "000140";
  for (int i = 0; i < 320; ++i) {
    const int b = (seed + i) & 0xFF;
    t += d[b >> 4];
    t += d[b & 15];
  }
  // The frame checksum, as the unit sends it.
  Bytes bytes;
  EXPECT_TRUE(ParseHexText(t, bytes));
  const int sum = FrameChecksum(bytes, bytes.size() - 1);
  t += d[sum >> 4];
  t += d[sum & 15];
  t += "AA";
  return t;
}

// Block character i (0-based) replaced by another hexadecimal digit.
std::string Changed(std::string block, std::size_t i) {
  block[i] = block[i] == '7' ? '8' : '7';
  return block;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string AllGroupsText(const std::string& lineEnd = "\r\n") {
  std::string text;
  for (int n = 1; n <= kAllGroupsFileLines; ++n) text += Block(n, n) + lineEnd;
  return text;
}

TEST(GroupFileLines, CrLfLfAndCrEachEndALineAndOnlyASecondBreakAtTheEndAddsAnEmptyLine) {
  using L = std::vector<std::string>;
  const struct {
    const char* text;
    L lines;
  } cases[] = {
      {"", {}},
      {"ab", {"ab"}},
      {"ab\r\n", {"ab"}},
      {"ab\r\ncd", {"ab", "cd"}},
      {"ab\ncd\ref", {"ab", "cd", "ef"}},
      {"ab\r\n\r\n", {"ab", ""}},
      {"ab\n\rcd", {"ab", "", "cd"}},  // LF then CR: two line ends
      {"\r\n", {""}},
      {"ab\r", {"ab"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FileLines(c.text), c.lines) << '"' << c.text << '"';
}

TEST(GroupFileCheck, OneGroupFileIsItsLinesJoinedToExactly664HexDigits) {
  const std::string block = Block(0, 0x37);
  std::string nonHexPair = block;
  nonHexPair[300] = 'G';
  std::string innerBlank = block;
  innerBlank[21] = ' ';
  const struct {
    const char* what;
    std::string text;
    FileCheck result;
  } cases[] = {
      {"empty", "", FileCheck::Empty},
      {"only a line break", "\r\n", FileCheck::Empty},
      {"one line", block + "\r\n", FileCheck::Ok},
      {"no line break at the end", block, FileCheck::Ok},
      {"lower case", Lower(block) + "\r\n", FileCheck::Ok},
      {"split 332 + 332", block.substr(0, 332) + "\r\n" + block.substr(332) + "\r\n", FileCheck::Ok},
      {"split by a lone LF and a lone CR", block.substr(0, 100) + "\n" + block.substr(100, 400) + "\r" +
                                               block.substr(500) + "\n",
       FileCheck::Ok},
      {"663 characters", block.substr(0, 663) + "\r\n", FileCheck::Damaged},
      {"666 characters", block + "00\r\n", FileCheck::Damaged},
      {"a pair that is no hex number", nonHexPair + "\r\n", FileCheck::Damaged},
      {"a blank inside", innerBlank + "\r\n", FileCheck::Damaged},
      {"a trailing blank", block + " \r\n", FileCheck::Damaged},
      {"an all-groups file (13,280 characters joined)", AllGroupsText(), FileCheck::Damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CheckedGroupFile checked = CheckGroupFile(c.text);
    EXPECT_EQ(checked.result, c.result);
    // Only a passing file gives a block, always in upper case.
    EXPECT_EQ(checked.block, c.result == FileCheck::Ok ? block : std::string());
  }
}

TEST(GroupFileCheck, AllGroupsFileIsExactly20LinesOf664HexDigits) {
  std::vector<std::string> blocks;
  for (int n = 1; n <= kAllGroupsFileLines; ++n) blocks.push_back(Block(n, n));
  const std::string text = AllGroupsText();
  std::string badPair = text;
  badPair[19 * 666 + 40] = 'x';  // in line 20
  std::string shortLine = text;
  shortLine.erase(5 * 666 + 10, 2);  // line 6 of 662
  std::string lowerLine = text;
  lowerLine.replace(2 * 666, 664, Lower(Block(3, 3)));
  const struct {
    const char* what;
    std::string text;
    FileCheck result;
  } cases[] = {
      {"empty", "", FileCheck::Empty},
      {"20 lines", text, FileCheck::Ok},
      {"LF only", AllGroupsText("\n"), FileCheck::Ok},
      {"CR only", AllGroupsText("\r"), FileCheck::Ok},
      {"no line break after the last", text.substr(0, text.size() - 2), FileCheck::Ok},
      {"a line in lower case", lowerLine, FileCheck::Ok},
      {"a 21st, empty line", text + "\r\n", FileCheck::Damaged},
      {"19 lines", text.substr(0, 19 * 666), FileCheck::Damaged},
      {"21 lines", text + Block(21) + "\r\n", FileCheck::Damaged},
      {"a one-group file", Block(0) + "\r\n", FileCheck::Damaged},
      {"a pair that is no hex number in the last line", badPair, FileCheck::Damaged},
      {"a short line", shortLine, FileCheck::Damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CheckedAllGroupsFile checked = CheckAllGroupsFile(c.text);
    EXPECT_EQ(checked.result, c.result);
    EXPECT_EQ(checked.blocks, c.result == FileCheck::Ok ? blocks : std::vector<std::string>());
  }
}

// Every line is a unit's reply as it came: a changed digit breaks its checksum, and the file is damaged. The damage
// names the line (of the file: a one-group file split in two has its checksum in line 2) and why.
TEST(GroupFileCheck, ABlockWhoseChecksumDoesNotFitIsDamagedAndTheDamageSaysWhereAndWhy) {
  using K = FileDamage::Kind;
  const std::string block = Block(0, 0x37);
  const int sum = CarriedChecksum(block);
  // High band 1's frequency index is block byte 34: characters 68, 69.
  const std::string band1 = Changed(block, 69);
  std::string all;
  for (int n = 1; n <= kAllGroupsFileLines; ++n) all += (n == 7 ? Changed(Block(n, n), 301) : Block(n, n)) + "\r\n";
  std::string noHex = block;
  noHex[400] = 'G';
  const struct {
    const char* what;
    std::string text;
    bool allGroups;
    FileDamage damage;
  } cases[] = {
      {"band 1's frequency digit changed", band1 + "\r\n", false,
       {K::Checksum, 1, 0, 0, sum, BlockChecksum(band1)}},
      {"the checksum digit changed", Changed(block, 661) + "\r\n", false,
       {K::Checksum, 1, 0, 0, CarriedChecksum(Changed(block, 661)), sum}},
      {"a header digit changed, split 332 + 332", Changed(block, 7).substr(0, 332) + "\r\n" + block.substr(332), false,
       {K::Checksum, 2, 0, 0, sum, BlockChecksum(Changed(block, 7))}},
      {"no hex digit in the second half", noHex.substr(0, 332) + "\r\n" + noHex.substr(332), false,
       {K::NotHex, 2, 0, 69}},
      {"663 characters", block.substr(1) + "\r\n", false, {K::Length, 0, 663}},
      {"line 7 of 20 changed", all, true, {K::Checksum, 7, 0, 0, CarriedChecksum(Block(7, 7)),
                                           BlockChecksum(Changed(Block(7, 7), 301))}},
      {"21 lines", all + Block(21) + "\r\n", true, {K::LineCount, 0, 21}},
      {"line 6 of 662", AllGroupsText().erase(5 * 666 + 10, 2), true, {K::Length, 6, 662}},
      {"line 20, character 41", AllGroupsText().replace(19 * 666 + 40, 1, "x"), true, {K::NotHex, 20, 0, 41}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.allGroups) {
      const CheckedAllGroupsFile checked = CheckAllGroupsFile(c.text);
      EXPECT_EQ(checked.result, FileCheck::Damaged);
      EXPECT_TRUE(checked.blocks.empty());
      EXPECT_EQ(checked.damage, c.damage);
    } else {
      const CheckedGroupFile checked = CheckGroupFile(c.text);
      EXPECT_EQ(checked.result, FileCheck::Damaged);
      EXPECT_TRUE(checked.block.empty());
      EXPECT_EQ(checked.damage, c.damage);
    }
  }
  // The checksum fits a block as the frame checksum does (its bytes 3..329), in either case.
  Bytes bytes;
  ASSERT_TRUE(ParseHexText(band1, bytes));
  EXPECT_EQ(BlockChecksum(band1), FrameChecksum(bytes, 329));
  EXPECT_TRUE(IsWholeBlock(Lower(block)));
  EXPECT_FALSE(IsWholeBlock(band1));
  EXPECT_EQ(DescribeDamage({K::Checksum, 7, 0, 0, 0x5D, 0x3A}), "line 7: checksum 5D, its bytes give 3A");
  EXPECT_EQ(DescribeDamage({K::Length, 0, 13280}), "its lines hold 13280 characters, a group has 664");
  EXPECT_EQ(DescribeDamage({K::LineCount, 0, 21}), "21 lines, an all-groups file has 20");
  EXPECT_EQ(DescribeDamage({K::NotHex, 20, 0, 41}), "line 20, character 41 is no hexadecimal digit");
}

// What a unit sends passes: the simulated processor's replies, saved as the program saves them, load again.
TEST(GroupFileCheck, TheUnitsRepliesSavedAsTheProgramSavesThemPass) {
  sim::Unit unit(5);
  const auto reply = [&](const Bytes& request) { return ToHexText(unit.Take(request, 0).value()); };
  const std::string active = reply(QueryCurrentBlock(4));
  std::vector<std::string> stored;
  for (int n = 1; n <= kAllGroupsFileLines; ++n) stored.push_back(reply(ReadStoredGroup(4, n)));
  const CheckedGroupFile one = CheckGroupFile(GroupFileText(std::vector<std::string>{active}));
  EXPECT_EQ(one.result, FileCheck::Ok);
  EXPECT_EQ(one.block, active);
  const CheckedAllGroupsFile all = CheckAllGroupsFile(GroupFileText(stored));
  EXPECT_EQ(all.result, FileCheck::Ok);
  EXPECT_EQ(all.blocks, stored);
}

TEST(GroupFileText, UpperCaseLinesEachEndedByCrLf) {
  const std::vector<std::string> one{Lower(Block(0, 0xA0))};
  const std::string oneText = GroupFileText(one);
  EXPECT_EQ(oneText.size(), 666u);
  EXPECT_EQ(oneText, Block(0, 0xA0) + "\r\n");

  std::vector<std::string> twenty;
  for (int n = 1; n <= kAllGroupsFileLines; ++n) twenty.push_back(Block(n, 7 * n));
  const std::string text = GroupFileText(twenty);
  EXPECT_EQ(text.size(), 13320u);
  for (int k = 0; k < kAllGroupsFileLines; ++k) EXPECT_EQ(text.substr(666 * k + 664, 2), "\r\n") << "line " << k + 1;
  // What a save writes, a load takes back unchanged.
  EXPECT_EQ(CheckAllGroupsFile(text).blocks, twenty);
  EXPECT_EQ(CheckGroupFile(oneText).block, Block(0, 0xA0));
  // Every passing block makes an upload body.
  EXPECT_EQ(BuildBlockBody(CheckGroupFile(oneText).block, 0, 0).size(), kBlockBodySize);
}

TEST(GroupName, BlanksAndControlCharactersAroundTheNameGoTheTextAndHighBytesStay) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"  Bass  ", "Bass"},
      {"", ""},
      {"   ", ""},
      {"\tStage left\r\n", "Stage left"},
      {std::string("\0Hall\0", 6), "Hall"},
      {"\x7F" "Club\x7F", "Club"},
      {"\xC4\xE3\xBA\xC3 ", "\xC4\xE3\xBA\xC3"},  // GBK text keeps its bytes
      {"\xA0Zone\xFF", "\xA0Zone\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimGroupName(c.in), c.out) << '"' << c.in << '"';
}

// The read-back's comparison: what differs is named by field and value, bytes no field reads by their range.
TEST(BlockFields, DifferencesAreNamedByFieldAndValue) {
  const std::string neutral = test::NeutralBlockText();
  // Block byte n is text characters 2n, 2n + 1; High band 3 is record 5 (bytes 50..57): its peak gain at byte 52.
  const auto with = [&](std::size_t n, int value) {
    std::string t = neutral;
    test::PutByte(t, n, value);
    return t;
  };
  EXPECT_TRUE(CompareBlocks(neutral, neutral).empty());
  // Another unit's header, checksum and end byte are not the payload.
  std::string other = neutral;
  other.replace(6, 2, "04");
  other.replace(660, 4, "0000");
  EXPECT_TRUE(CompareBlocks(neutral, other).empty());

  const auto band = CompareBlocks(with(52, 140), neutral);
  ASSERT_EQ(band.size(), 1u);
  EXPECT_EQ(DescribeDifference(band[0]), "High band 3 gain: sent +4.0 dB, unit holds 0.0 dB");

  const auto reserved = CompareBlocks(with(300, 0xFF), neutral);
  ASSERT_EQ(reserved.size(), 1u);
  EXPECT_EQ(reserved[0], (FieldDifference{"reserved bytes 300..300", "FF", "00"}));

  // A field and a reserved byte at once: both named.
  std::string both = with(52, 140);
  test::PutByte(both, 329, 1);
  const auto two = CompareBlocks(both, neutral);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].field, "High band 3 gain");
  EXPECT_EQ(two[1].field, "reserved bytes 329..329");
}


// What sending a group would change, one line a record in a user's words: the value now, an arrow, the value after.
TEST(GroupCompare, ChangesAreLinesByRecordFieldAndValue) {
  const std::string neutral = test::NeutralBlockText();
  using Bytes = std::vector<std::pair<std::size_t, int>>;
  const auto with = [&](const Bytes& bytes) {
    std::string t = neutral;
    for (const auto& [n, v] : bytes) test::PutByte(t, n, v);
    return t;
  };
  // High band 3 is record 5 (bytes 50..57): frequency index at 50, peak gain at 52. High's channel record is bytes
  // 10..17 (gain, on), Main's settings record 226..233 (recoup first).
  struct Case {
    const char* what;
    std::string before, after;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"the same payload under another unit's header", neutral, [&] {
         std::string t = neutral;
         t.replace(6, 2, "04");
         return t;
       }(), {}},
      {"a band's frequency and gain on one line", with({{50, 136}, {52, 105}}), with({{50, 144}, {52, 98}}),
       {"High EQ band 3: 1.00 kHz -> 1.26 kHz, gain -3.0 -> -4.4 dB"}},
      {"an output's gain and mute", neutral, with({{10, 165}, {11, 0}}),
       {"High output: gain 0.0 -> -3.5 dB, mute on -> muted"}},
      {"two records, in the block's order", with({{50, 80}}), with({{50, 112}, {10, 220}}),
       {"High output: gain 0.0 -> +2.0 dB", "High EQ band 3: 198.0 Hz -> 500.0 Hz"}},
      {"Main's recoup", neutral, with({{226, 1}}), {"Main output: recoup off -> on"}},
      {"a reserved byte by its range", neutral, with({{300, 0xFF}}), {"reserved bytes 300..300: 00 -> FF"}},
  };
  for (const Case& c : cases) {
    const GroupChanges changes = CompareGroup({c.before, std::nullopt}, {c.after, std::nullopt});
    EXPECT_EQ(changes.Lines(), c.lines) << c.what;
    EXPECT_EQ(changes.Identical(), c.lines.empty()) << c.what;
  }

  // Names are compared where both sides have one (a file has none).
  const GroupChanges named = CompareGroup({neutral, "Usr0"}, {with({{11, 0}}), "Live"});
  EXPECT_EQ(named.Lines(), (std::vector<std::string>{"High output: mute on -> muted", "name: Usr0 -> Live"}));
  EXPECT_TRUE(CompareGroup({neutral, "Usr0"}, {neutral, std::nullopt}).Identical());
  EXPECT_FALSE(CompareGroup({neutral, "Usr0"}, {neutral, "Usr1"}).Identical());
}

TEST(GroupCompare, AllGroupsTellWhichAreIdenticalAndHowTheOthersDiffer) {
  const std::string neutral = test::NeutralBlockText();
  std::string louder = neutral;
  test::PutByte(louder, 10, 220);
  std::vector<GroupSide> unit(20, GroupSide{neutral, std::nullopt}), file = unit;
  file[2].block = louder;
  file[4].block = louder;
  const AllGroupsChanges c = CompareAllGroups(unit, file);
  EXPECT_EQ(c.Differing(), (std::vector<int>{3, 5}));
  EXPECT_EQ(c.Identical().size(), 18u);
  EXPECT_EQ(c.Lines(), (std::vector<std::string>{"group 3: High output: gain 0.0 -> +2.0 dB",
                                                 "group 5: High output: gain 0.0 -> +2.0 dB"}));
  EXPECT_EQ(c.Summary(), "groups identical: 1, 2, 4, 6-20; differing: 3, 5");

  const std::vector<std::pair<std::vector<int>, std::string>> lists = {
      {{}, "none"}, {{7}, "7"}, {{1, 2}, "1, 2"}, {{1, 2, 3}, "1-3"}, {{1, 3, 4, 5, 7, 8}, "1, 3-5, 7, 8"}};
  for (const auto& [groups, text] : lists) EXPECT_EQ(GroupListText(groups), text);
}

}  // namespace
}  // namespace k7310
