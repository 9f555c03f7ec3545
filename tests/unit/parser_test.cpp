// The reply decoders and the receive parser: recognition by fixed positions, consumption, routing.
#include <gtest/gtest.h>

#include <variant>

#include "protocol/catalogue.h"
#include "protocol/group_block.h"
#include "protocol/parser.h"
#include "protocol_fixtures.h"

namespace k7310 {
namespace {

std::string Hex(const Bytes& b) { return ToHexText(b); }

std::string Reply(std::uint8_t d, std::uint8_t type, std::uint8_t group, std::uint8_t areaCode, const Bytes& payload) {
  return Hex(BuildFrame(d, type, group, areaCode, 0, payload));
}
// Payload bytes 2 and 3 carry the raw temperature low byte first, and byte 4 carries the
// attenuation. For example, raw 3037 = 0x0BDD becomes "DD0B", as in the golden status text below.
std::string StatusReplyText(int raw, int atten, std::uint8_t d = 0) {
  return Reply(d, 0x52, 0, 0x2B, {0, 0, static_cast<std::uint8_t>(raw & 0xFF), static_cast<std::uint8_t>(raw >> 8),
                                   static_cast<std::uint8_t>(atten), 0, 0, 0});
}
// Payload byte 0 is the last loaded group. Bytes 1 and 2 are the two device settings (5 and 6,
// which SettingsThenStatusInOneRun expects in the model). Byte 3 is d + 1, matching the golden
// reply where index 2 carries ID 3. Byte 5 is the threshold.
std::string SettingsReply(int last, int thr, std::uint8_t d = 0) {
  return Reply(d, 0x52, 0, 0x21, {static_cast<std::uint8_t>(last), 5, 6, static_cast<std::uint8_t>(d + 1), 0,
                                   static_cast<std::uint8_t>(thr), 0, 0});
}
// With an empty payload, only the area code tells the acknowledges apart: 0x21 decodes as a
// settings acknowledge and 0x00 as a store acknowledge.
std::string Ack(std::uint8_t areaCode) { return Reply(0, 0x51, 0, areaCode, {}); }
// The names sit in 20-byte fields of a 400-byte payload, so the second name starts at byte 20.
// With the frame's other bytes the text is 824 characters, which
// GroupNamesFillAndQueueTheSettingsQuery checks.
std::string NamesReply() {
  Bytes p(400, 0);
  const std::string first = "Live";
  for (std::size_t i = 0; i < first.size(); ++i) p[i] = static_cast<std::uint8_t>(first[i]);
  p[20] = 'B';
  return Reply(0, 0x52, 0, 0x26, p);
}
// Byte 5 is set to the group number and byte 6 to area 0x29, which makes the neutral active-group
// block read as stored group n (IsStoredGroup then holds and IsActiveGroup does not).
std::string StoredBlock(int n) {
  std::string b = test::NeutralBlockText();
  test::PutByte(b, 5, n);
  test::PutByte(b, 6, 0x29);
  return b;
}

// Recorded reply texts, as a unit sends them, and what they decode to.
TEST(ReplyDecoders, GoldenReplies) {
  // Device settings of the unit at index 2: last group 5, settings 0x11 0x22, new ID 3, threshold 10.
  const auto settings = DecodeDeviceSettings("A5A5A50252002100000805112203000A000046AA");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->replyingIndex, 2);
  EXPECT_EQ(settings->lastLoadedGroup, 5);
  EXPECT_EQ(settings->setting1, 0x11);
  EXPECT_EQ(settings->setting2, 0x22);
  EXPECT_EQ(settings->tempThreshold, 10);
  // Status: raw temperature 0x0BDD = 3037 (34 °C, step 18), attenuation 12 dB.
  const auto status = DecodeStatus("A5A5A50052002B0000080000DD0B0C000000ABAA");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->tempRaw, 3037);
  EXPECT_EQ(status->tempStep, 18);
  EXPECT_EQ(status->attenuationDb, 12);
  EXPECT_TRUE(IsSettingsAck("A5A5A50051002100000070AA"));
  EXPECT_TRUE(IsStoreAck("A5A5A50051000000000051AA"));
  EXPECT_FALSE(IsStoreAck("A5A5A50051002100000070AA"));
  EXPECT_TRUE(IsActiveGroup(test::NeutralBlockText()));
  EXPECT_FALSE(IsStoredGroup(test::NeutralBlockText()));
  EXPECT_TRUE(IsStoredGroup(StoredBlock(3)));
  const auto names = DecodeGroupNames(NamesReply());
  ASSERT_TRUE(names);
  EXPECT_EQ((*names)[0][0], 'L');
  EXPECT_EQ((*names)[1][0], 'B');
  // Short or foreign texts decode to nothing.
  EXPECT_FALSE(DecodeStatus("A5A5A50052002B0000080000DD0B0C000000AB"));
  // A settings reply carries area 0x21, not the status area 0x2B, so it is foreign to
  // DecodeStatus.
  EXPECT_FALSE(DecodeStatus(SettingsReply(1, 1)));
  // 823 characters is one short of a whole names reply; 663 below is one short of a 664-character
  // block.
  EXPECT_FALSE(DecodeGroupNames(NamesReply().substr(0, 823)));
  EXPECT_FALSE(IsActiveGroup(test::NeutralBlockText().substr(0, 663)));
}

// The cases fix the ends of the scale: raw 1123 and below give step 0, 1184 gives 1, and 5118 and
// above give 30. Each case is checked both directly and through a decoded status reply.
TEST(ReplyDecoders, TemperatureSteps) {
  const struct {
    int raw, step;
  } cases[] = {{5200, 30}, {5118, 30}, {1123, 0}, {500, 0}, {1184, 1}, {3037, 18}, {4859, 29}};
  for (const auto& c : cases) {
    EXPECT_EQ(TemperatureStep(c.raw), c.step) << c.raw;
    EXPECT_EQ(DecodeStatus(StatusReplyText(c.raw, 0))->tempStep, c.step) << c.raw;
  }
  EXPECT_EQ(DecodeStatus(StatusReplyText(0xFFFF, 0))->tempRaw, 5118);  // capped
}

// RxHex keeps whatever a run leaves unconsumed, so text fed in pieces or left behind a reply is
// parsed again by the next Feed.
class Parser : public ::testing::Test {
 protected:
  std::vector<k7310::Reply> Feed(const std::string& text) {
    s.RxHex += text;
    return ParseReceived(s);
  }
  // On a wrong alternative, the EXPECT records the failure and a static default is returned, so
  // the test goes on instead of std::get throwing.
  template <class T>
  static const T& As(const k7310::Reply& r) {
    EXPECT_TRUE(std::holds_alternative<T>(r));
    static const T none{};
    return std::holds_alternative<T>(r) ? std::get<T>(r) : none;
  }
  DeviceSession s;
};

// A buffer that does not start with the sync bytes is cleared whole, including the valid status
// reply behind the leading "00".
TEST_F(Parser, TextNotStartingWithSyncIsDiscardedWithTheReplyBehindIt) {
  EXPECT_TRUE(Feed("00").empty());
  EXPECT_TRUE(s.RxHex.empty());
  EXPECT_TRUE(Feed("00" + StatusReplyText(3000, 2)).empty());
  EXPECT_TRUE(s.RxHex.empty());
}

TEST_F(Parser, SettingsThenStatusInOneRun) {
  const auto replies = Feed(SettingsReply(5, 10, 2) + StatusReplyText(5200, 3));
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(As<rx::DeviceSettings>(replies[0]).values.replyingIndex, 2);
  EXPECT_EQ(As<rx::Status>(replies[1]).values.tempStep, 30);
  EXPECT_EQ(As<rx::Status>(replies[1]).values.attenuationDb, 3);
  EXPECT_EQ(s.model.LastLoadedGroup, 5);
  EXPECT_EQ(s.model.DeviceSetting1, 5);
  EXPECT_EQ(s.model.DeviceSetting2, 6);
  EXPECT_EQ(s.model.TempThreshold, 10);
  EXPECT_TRUE(s.RxHex.empty());
}

// Parsing stops after a status reply, so the acknowledge stays in RxHex. Feeding nothing then
// parses it on its own.
TEST_F(Parser, StatusEndsTheRun) {
  const auto replies = Feed(StatusReplyText(3000, 1) + Ack(0x21));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<rx::Status>(replies[0]));
  EXPECT_EQ(s.RxHex, Ack(0x21));  // the acknowledge behind a status reply waits for the next run
  ASSERT_EQ(Feed("").size(), 1u);
  EXPECT_TRUE(s.RxHex.empty());
}

// The awaited flag is reported and cleared, and the run ends after the acknowledge, leaving the
// status text for the next Feed.
TEST_F(Parser, AcknowledgeIsConsumedAndTheStatusBehindItWaits) {
  s.flags.AwaitIdAck = true;
  const auto replies = Feed(Ack(0x21) + StatusReplyText(3000, 1));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(As<rx::SettingsAck>(replies[0]).awaited);
  EXPECT_FALSE(s.flags.AwaitIdAck);
  EXPECT_EQ(s.RxHex, StatusReplyText(3000, 1));
}

// An unawaited store acknowledge is still returned, marked not awaited. With AwaitSaveAck set it
// is marked awaited and the flag is cleared.
TEST_F(Parser, StoreAcknowledgeIsAwaitedOnlyWhenItsFlagIsSet) {
  auto replies = Feed(Ack(0x00));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(As<rx::StoreAck>(replies[0]).awaited);
  s.flags.AwaitSaveAck = true;
  replies = Feed(Ack(0x00));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(As<rx::StoreAck>(replies[0]).awaited);
  EXPECT_FALSE(s.flags.AwaitSaveAck);
}

// Nothing happens until all 664 characters are in. Applying the block then clears the slot raised
// in between.
TEST_F(Parser, ActiveGroupAppliesAtExactly664Characters) {
  std::string block = test::NeutralBlockText();
  test::PutByte(block, BlockRecordOffset(27) + 2, 0x10);  // volume 0x110
  EXPECT_TRUE(Feed(block.substr(0, 663)).empty());
  EXPECT_EQ(s.RxHex.size(), 663u);
  s.commandSlots.RaiseSlot(4);
  const auto replies = Feed(block.substr(663));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(As<rx::ActiveGroup>(replies[0]).route, rx::BlockRoute::Apply);
  EXPECT_EQ(s.model.MasterVolume, 0x110);
  EXPECT_FALSE(s.commandSlots.AnyPending());
  EXPECT_TRUE(s.RxHex.empty());
}

// A recalled block is applied and queues the device settings query in place of anything else.
TEST_F(Parser, RecalledGroupFinishesTheRecall) {
  s.flags.AwaitRecall = true;
  const auto replies = Feed(test::NeutralBlockText());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(As<rx::ActiveGroup>(replies[0]).route, rx::BlockRoute::Recall);
  EXPECT_FALSE(s.flags.AwaitRecall);
  EXPECT_TRUE(s.commandSlots.IsPending(kQueryDeviceSettingsSlot));
}

// Under AwaitKeep the block goes to PendingBlock and leaves the model alone. Under AwaitDumpOne it
// is handed out in the reply. Both routes remove the text from RxHex.
TEST_F(Parser, KeepAndDumpOneRouteTheBlockInsteadOfApplying) {
  s.flags.AwaitKeep = true;
  s.model.MasterVolume = 7;
  auto replies = Feed(test::NeutralBlockText());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(As<rx::ActiveGroup>(replies[0]).route, rx::BlockRoute::Keep);
  EXPECT_EQ(s.PendingBlock, test::NeutralBlockText());
  EXPECT_EQ(s.RxHex, "");                        // consumed: the next run must not apply it again
  EXPECT_EQ(s.model.MasterVolume, 7);            // not applied
  EXPECT_TRUE(ParseReceived(s).empty());
  s.flags.AwaitDumpOne = true;
  replies = Feed(test::NeutralBlockText());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(As<rx::ActiveGroup>(replies[0]).route, rx::BlockRoute::DumpOne);
  EXPECT_EQ(As<rx::ActiveGroup>(replies[0]).block, test::NeutralBlockText());
  EXPECT_TRUE(s.RxHex.empty());
  EXPECT_EQ(s.model.MasterVolume, 7);
}

// Unlike the applied block in ActiveGroupAppliesAtExactly664Characters, the dropped block leaves
// the raised slot 1 pending.
TEST_F(Parser, InBroadcastABlockNothingAwaitsIsDroppedNotApplied) {
  // A late answer to an initial data load's query: applying it would send the names query to every unit.
  s.DeviceIndex = kBroadcastIndex;
  s.model.MasterVolume = 7;
  s.commandSlots.RaiseSlot(1);
  EXPECT_TRUE(Feed(test::NeutralBlockText()).empty());
  EXPECT_TRUE(s.RxHex.empty());
  EXPECT_EQ(s.model.MasterVolume, 7);
  EXPECT_TRUE(s.commandSlots.IsPending(1));
}

// Each stored block raises the count by one. Only the 20th is marked last, and it resets DumpCount
// to 0 and clears AwaitDumpAll. Once the flag is off, a further stored block is not consumed.
TEST_F(Parser, TwentyStoredGroupsEndTheDownloadOnce) {
  s.flags.AwaitDumpAll = true;
  std::vector<rx::StoredGroup> got;
  for (int n = 1; n <= 20; ++n)
    for (const auto& r : Feed(StoredBlock(n))) got.push_back(As<rx::StoredGroup>(r));
  ASSERT_EQ(got.size(), 20u);
  EXPECT_EQ(got[19].block, StoredBlock(20));
  EXPECT_EQ(got[19].count, 20);
  EXPECT_TRUE(got[19].last);
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const auto& g) { return g.last; }), 1);
  EXPECT_EQ(s.DumpCount, 0);
  EXPECT_FALSE(s.flags.AwaitDumpAll);
  EXPECT_TRUE(Feed(StoredBlock(1)).empty());  // no longer awaited: stays at the front
  EXPECT_EQ(s.RxHex, StoredBlock(1));
}

// The reply split at 823 characters is held until its last character arrives. The first name,
// "Live", is followed by a zero byte at index 4.
TEST_F(Parser, GroupNamesFillAndQueueTheSettingsQuery) {
  const std::string names = NamesReply();
  ASSERT_EQ(names.size(), 824u);
  EXPECT_TRUE(Feed(names.substr(0, 823)).empty());
  const auto replies = Feed(names.substr(823));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<rx::Names>(replies[0]));
  EXPECT_EQ(s.GroupName[0][0], 'L');
  EXPECT_EQ(s.GroupName[0][4], 0);
  EXPECT_EQ(s.GroupName[1][0], 'B');
  EXPECT_TRUE(s.commandSlots.IsPending(kQueryDeviceSettingsSlot));
  EXPECT_TRUE(s.RxHex.empty());
}

// The text here is 6 + 994 = 1000 characters, longer than the 824-character names reply, and it is
// discarded rather than kept for later runs.
TEST_F(Parser, LongTextIsDropped) {
  EXPECT_TRUE(Feed(std::string("A5A5A5") + std::string(994, '0')).empty());
  EXPECT_TRUE(s.RxHex.empty());
}

}  // namespace
}  // namespace k7310
