// A model's values written back into a group block, and the group document over it: every block decoded and encoded
// comes back byte for byte; a changed value lands in exactly the bytes the record layout gives it (the records of
// the parameter writes: 8 bytes each, outputs k = 9 x channel + record, the Main bus at 24 + area); a document saves
// its group as a one-group file, or back into its line of an all-groups file. Standard C++ only.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "presets/group_document.h"
#include "protocol/group_block.h"
#include "presets/group_file.h"
#include "protocol/group_block.h"
#include "tests/unit/protocol_fixtures.h"

namespace k7310 {
namespace {

// A whole block whose payload counts up from `seed` (every byte value appears, out-of-range values too), its
// checksum byte fitting.
std::string CountingBlock(int seed) {
  std::string t = test::NeutralBlockText();
  for (std::size_t n = 10; n < 330; ++n)
    test::PutByte(t, n, static_cast<int>((n * 7 + static_cast<std::size_t>(seed)) & 0xFF));
  test::PutByte(t, 330, BlockChecksum(t));
  return t;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

ParameterModel Decoded(const std::string& block) {
  ParameterModel m;
  EXPECT_TRUE(DecodeBlock(block, m));
  return m;
}

TEST(EncodeBlock, EveryBlockDecodedAndEncodedComesBackUnchanged) {
  std::vector<std::string> blocks = {test::NeutralBlockText()};
  for (int seed = 0; seed < 256; seed += 5) blocks.push_back(CountingBlock(seed));
  for (const std::string& b : blocks) {
    EXPECT_EQ(EncodeBlock(b, Decoded(b)), b);
    // Lower-case digits are read and written upper case, nothing else changes.
    EXPECT_EQ(EncodeBlock(Lower(b), Decoded(b)), b);
  }
  EXPECT_EQ(EncodeBlock("12AB", ParameterModel{}), "");
}

// A changed value: the record it lives in, its first byte within the record and the bytes it must become.
struct Edit {
  const char* what;
  std::function<void(ParameterModel&)> change;
  int record;
  int byte;
  std::vector<int> bytes;
};

TEST(EncodeBlock, AChangedValueLandsInExactlyItsBytesAndTheChecksumFollows) {
  const Edit edits[] = {
      {"High gain", [](ParameterModel& m) { m.OutGainIndex[0] = 77; }, 0, 0, {77}},
      {"Mid mute", [](ParameterModel& m) { m.OutOn[1] = 0; }, 9, 1, {0}},
      {"Low delay", [](ParameterModel& m) { m.OutDelay[2] = 0x019C; }, 18, 2, {0x9C, 0x01}},
      {"Mid polarity", [](ParameterModel& m) { m.OutPolarity[1] = 1; }, 9, 4, {1}},
      {"High high-pass frequency", [](ParameterModel& m) { m.HpfFreqIndex[0] = 100; }, 1, 0, {100}},
      {"Low low-pass type", [](ParameterModel& m) { m.LpfType[2] = 5; }, 19, 5, {5}},
      {"Main high-pass type", [](ParameterModel& m) { m.HpfType[3] = 3; }, 28, 1, {3}},
      {"Mid limiter release", [](ParameterModel& m) { m.LimRelease[1] = 6; }, 11, 2, {6}},
      {"High band 1 frequency", [](ParameterModel& m) { m.EqFreqIndex[0] = 200; }, 3, 0, {200}},
      {"Mid band 2 type", [](ParameterModel& m) { m.EqType[7] = 1; }, 13, 1, {1}},
      {"Low band 6 peak gain", [](ParameterModel& m) { m.EqPeakGainIndex[17] = 150; }, 26, 2, {150, 0}},
      {"Main band 3 shelf gain", [](ParameterModel& m) { m.EqShelfGainIndex[20] = 10; }, 31, 4, {10, 0}},
      {"Main band 6 Q", [](ParameterModel& m) { m.EqQIndex[23] = 100; }, 34, 6, {100}},
      {"Main recoup", [](ParameterModel& m) { m.Recoup = 1; }, 27, 0, {1}},
      {"Main volume", [](ParameterModel& m) { m.MasterVolume = 0x11F; }, 27, 2, {0x1F, 0x01}},
      {"Main delay", [](ParameterModel& m) { m.OutDelay[3] = 300; }, 27, 4, {300 & 0xFF, 300 >> 8}},
      {"Main polarity", [](ParameterModel& m) { m.OutPolarity[3] = 1; }, 27, 6, {1}},
      {"BTL mode", [](ParameterModel& m) { m.BtlMode = 2; }, 27, 7, {2}},
  };
  for (const std::string& original : {test::NeutralBlockText(), CountingBlock(3)}) {
    for (const Edit& e : edits) {
      SCOPED_TRACE(e.what);
      ParameterModel m = Decoded(original);
      e.change(m);
      std::string expected = original;
      for (std::size_t i = 0; i < e.bytes.size(); ++i)
        test::PutByte(expected, 10 + 8 * static_cast<std::size_t>(e.record) + static_cast<std::size_t>(e.byte) + i,
                      e.bytes[i]);
      int x = 0;
      for (std::size_t n = 3; n < 330; ++n) x ^= std::stoi(expected.substr(2 * n, 2), nullptr, 16);
      test::PutByte(expected, 330, x);
      const std::string encoded = EncodeBlock(original, m);
      EXPECT_EQ(encoded, expected);
      EXPECT_TRUE(IsWholeBlock(encoded));
    }
  }
}

TEST(EncodeBlock, ReservedRecordsAndBitsNoFieldReadsStay) {
  // Padding bytes of the records and the reserved records carry values; a change elsewhere keeps them.
  std::string original = test::NeutralBlockText();
  test::PutByte(original, 10 + 5, 0x5A);         // High channel settings byte 5: no field
  test::PutByte(original, 10 + 8 * 27 + 1, 0x33);  // Main settings byte 1: no field
  for (std::size_t n = 290; n < 330; ++n) test::PutByte(original, n, static_cast<int>(n & 0xFF));
  test::PutByte(original, 330, BlockChecksum(original));
  ParameterModel m = Decoded(original);
  m.OutGainIndex[0] = 100;
  m.MasterVolume = 250;
  const std::string encoded = EncodeBlock(original, m);
  EXPECT_EQ(encoded.substr(2 * 15, 2), "5A");
  EXPECT_EQ(encoded.substr(2 * (10 + 8 * 27 + 1), 2), "33");
  EXPECT_EQ(encoded.substr(2 * 290, 80), original.substr(2 * 290, 80));
  EXPECT_EQ(encoded.substr(0, 20), original.substr(0, 20));  // the header
  EXPECT_EQ(encoded.substr(662), "AA");
  // A value the decode clamped stays in the block as it stood while it is not changed.
  std::string clamped = test::NeutralBlockText();
  test::PutByte(clamped, 10 + 8 * 18, 0xF0);  // Low gain 240, its end is 200
  test::PutByte(clamped, 330, BlockChecksum(clamped));
  ParameterModel c = Decoded(clamped);
  EXPECT_EQ(c.OutGainIndex[2], 200);
  c.OutGainIndex[0] = 90;
  EXPECT_EQ(EncodeBlock(clamped, c).substr(2 * (10 + 8 * 18), 2), "F0");
}

std::string AllGroupsText() {
  std::vector<std::string> blocks;
  for (int n = 0; n < kAllGroupsFileLines; ++n) blocks.push_back(CountingBlock(n * 11));
  return GroupFileText(blocks);
}

TEST(GroupDocument, AOneGroupFileEditedSavesItsBlockAndKnowsWhenItIsUnsaved) {
  const std::string block = test::NeutralBlockText();
  GroupDocument::Opened opened = GroupDocument::Open(Lower(block) + "\n", -1);
  ASSERT_EQ(opened.result, GroupDocument::Opened::Result::Ok);
  GroupDocument& doc = opened.document;
  EXPECT_FALSE(doc.Modified());
  EXPECT_FALSE(doc.FromAllGroupsFile());
  EXPECT_EQ(doc.Block(), block);
  ParameterModel m;
  doc.Show(m);
  m.EqPeakGainIndex[0] = 100;
  doc.Take(m);
  EXPECT_TRUE(doc.Modified());
  const std::string text = doc.SaveText();
  ASSERT_EQ(text.size(), 666u);
  EXPECT_EQ(text.substr(664), "\r\n");
  EXPECT_EQ(text.substr(2 * (10 + 8 * 3 + 2), 4), "6400");
  CheckedGroupFile reread = CheckGroupFile(text);
  ASSERT_EQ(reread.result, FileCheck::Ok);
  doc.Saved(false);
  EXPECT_FALSE(doc.Modified());
  // Back to the value it had: the block is the saved one again.
  m.EqPeakGainIndex[0] = 120;
  doc.Take(m);
  EXPECT_TRUE(doc.Modified());
  m.EqPeakGainIndex[0] = 100;
  doc.Take(m);
  EXPECT_FALSE(doc.Modified());
}

TEST(GroupDocument, AGroupOfAnAllGroupsFileGoesBackIntoItsLineOrIntoAOneGroupFile) {
  const std::string all = AllGroupsText();
  GroupDocument::Opened opened = GroupDocument::Open(all, 6);
  ASSERT_EQ(opened.result, GroupDocument::Opened::Result::Ok);
  GroupDocument& doc = opened.document;
  EXPECT_EQ(doc.Group(), 6);
  ParameterModel m;
  doc.Show(m);
  m.BtlMode = 1;
  doc.Take(m);
  const std::string text = doc.SaveText();
  CheckedAllGroupsFile reread = CheckAllGroupsFile(text);
  ASSERT_EQ(reread.result, FileCheck::Ok);
  const CheckedAllGroupsFile before = CheckAllGroupsFile(all);
  for (int n = 0; n < kAllGroupsFileLines; ++n)
    if (n != 6) {
      EXPECT_EQ(reread.blocks[n], before.blocks[n]) << "line " << n + 1;
    }
  EXPECT_EQ(reread.blocks[6], doc.Block());
  EXPECT_NE(doc.Block(), before.blocks[6]);
  EXPECT_EQ(doc.OneGroupText(), doc.Block() + "\r\n");
  doc.Saved(true);
  EXPECT_FALSE(doc.FromAllGroupsFile());
  EXPECT_EQ(doc.SaveText(), doc.Block() + "\r\n");
}

TEST(GroupDocument, WhatCannotBeOpenedSaysWhy) {
  using R = GroupDocument::Opened::Result;
  const std::string one = test::NeutralBlockText() + "\r\n";
  std::string damaged = one;
  damaged[100] = damaged[100] == '0' ? '1' : '0';
  const struct {
    std::string text;
    int group;
    R result;
  } cases[] = {
      {"", -1, R::Empty},
      {damaged, -1, R::Damaged},
      {AllGroupsText(), -1, R::NeedsGroup},
      {one, 0, R::NotAllGroups},
      {AllGroupsText(), 20, R::GroupOutOfRange},
      {AllGroupsText().substr(0, 666 * 19), 2, R::Damaged},
  };
  for (const auto& c : cases) {
    const GroupDocument::Opened opened = GroupDocument::Open(c.text, c.group);
    EXPECT_EQ(opened.result, c.result) << c.text.size() << " bytes, group " << c.group;
  }
  EXPECT_EQ(GroupDocument::Open(damaged, -1).damage.kind, FileDamage::Kind::Checksum);
}

}  // namespace
}  // namespace k7310
