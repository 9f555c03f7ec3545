// Golden frames: every command, built from the model, against its exact bytes.
#include <gtest/gtest.h>

#include <functional>

#include "protocol/catalogue.h"
#include "protocol/group_block.h"
#include "protocol_fixtures.h"
#include "tests/support/wire_frames.h"

namespace k7310 {
namespace {

// One table row: the label printed on a mismatch, a builder that makes the frame, and the expected
// bytes as upper-case hex separated by single spaces.
struct Golden {
  const char* action;
  std::function<Bytes()> build;
  const char* hex;
};

// Starts from a default model and applies one edit, so the payload differs from the defaults only
// in the edited fields.
ParameterModel Edited(const std::function<void(ParameterModel&)>& edit) {
  ParameterModel m;
  edit(m);
  return m;
}

TEST(Frames, GoldenTable) {
  // Frames read as three A5 sync bytes, the device index (0 for ID 1, FF for broadcast), A2 for a
  // read or A1 for a write, the group number, two address bytes, a two-byte big-endian payload
  // length (00 08, 00 14 = 20, 01 40 = 320), the payload, a checksum and a closing AA; the
  // checksum is the XOR of byte 3 through the last payload byte, e.g. for QueryStatus(0)
  // 00^A2^00^2B^00^00^00 = 89.
  const std::vector<Golden> table = {
      {"QueryStatus to ID 1", [] { return QueryStatus(0); }, "A5 A5 A5 00 A2 00 2B 00 00 00 89 AA"},
      {"QueryStatus broadcast", [] { return QueryStatus(255); }, "A5 A5 A5 FF A2 00 2B 00 00 00 76 AA"},
      {"QueryCurrentBlock to ID 3", [] { return QueryCurrentBlock(2); }, "A5 A5 A5 02 A2 00 28 00 00 00 88 AA"},
      {"QueryGroupNames", [] { return QueryGroupNames(0); }, "A5 A5 A5 00 A2 00 26 00 00 00 84 AA"},
      {"QueryDeviceSettings", [] { return QueryDeviceSettings(0); },
       "A5 A5 A5 00 A2 00 21 00 00 08 00 00 00 00 00 00 00 00 8B AA"},
      {"RecallGroup 5", [] { return RecallGroup(0, 5); }, "A5 A5 A5 00 A2 05 28 00 00 00 8F AA"},
      {"ReadStoredGroup 20", [] { return ReadStoredGroup(1, 20); }, "A5 A5 A5 01 A2 14 29 00 00 00 9E AA"},
      {"High settings: gain 200, on",
       [] {
         // Gain 200 is C8 in payload byte 0 and the default on flag gives 01; checksum
         // 00^A1^00^00^00^00^08^C8^01 = 60.
         return BuildSlotFrame(ChannelSettingsSlot(0), Edited([](ParameterModel& m) { m.OutGainIndex[0] = 200; }), 0);
       },
       "A5 A5 A5 00 A1 00 00 00 00 08 C8 01 00 00 00 00 00 00 60 AA"},
      {"Mid settings: gain 250, muted, delay 412, inverted",
       [] {
         return BuildSlotFrame(ChannelSettingsSlot(1), Edited([](ParameterModel& m) {
                                 m.OutGainIndex[1] = 250;
                                 m.OutOn[1] = 0;
                                 // Multi-byte values go low byte first: delay 412 = 0x019C travels
                                 // as 9C 01.
                                 m.OutDelay[1] = 412;
                                 m.OutPolarity[1] = 1;
                               }),
                               0);
       },
       "A5 A5 A5 00 A1 00 01 00 00 08 FA 00 9C 01 01 00 00 00 CE AA"},
      {"Main settings: volume 301",
       [] { return BuildSlotFrame(kMainSettingsSlot, Edited([](ParameterModel& m) { m.MasterVolume = 301; }), 0); },
       "A5 A5 A5 00 A1 00 03 00 00 08 00 00 2D 01 00 00 00 00 86 AA"},
      {"Low limiter",
       [] {
         // Address bytes 02 02 pick the Low limiter record; threshold, attack and release fill the
         // first three payload bytes and the rest stay zero.
         return BuildSlotFrame(LimiterSlot(2), Edited([](ParameterModel& m) {
                                 m.LimThreshold[2] = 19;
                                 m.LimAttack[2] = 3;
                                 m.LimRelease[2] = 6;
                               }),
                               0);
       },
       "A5 A5 A5 00 A1 00 02 02 00 08 13 03 06 00 00 00 00 00 BF AA"},
      {"Main crossover at Area 4",
       [] {
         // Area 4 holds the Main crossover: high-pass frequency and type, two zero bytes, then
         // low-pass frequency and type.
         return BuildSlotFrame(CrossoverSlot(3), Edited([](ParameterModel& m) {
                                 m.HpfFreqIndex[3] = 10;
                                 m.HpfType[3] = 7;
                                 m.LpfFreqIndex[3] = 200;
                                 m.LpfType[3] = 8;
                               }),
                               0);
       },
       "A5 A5 A5 00 A1 00 04 00 00 08 0A 07 00 00 C8 08 00 00 60 AA"},
      {"High band 2 as LS still carries the PEQ gain",
       [] {
         // Although the label calls type 1 LS, both gains are written, each as two bytes: peak 150
         // as 96 00 and shelf 60 as 3C 00; 21 is the default frequency index for this band.
         return BuildSlotFrame(EqBandSlot(1), Edited([](ParameterModel& m) {
                                 m.EqType[1] = 1;
                                 m.EqPeakGainIndex[1] = 150;
                                 m.EqShelfGainIndex[1] = 60;
                                 m.EqQIndex[1] = 10;
                               }),
                               0);
       },
       "A5 A5 A5 00 A1 00 00 04 00 08 21 01 96 00 3C 00 0A 00 2D AA"},
      {"Main band 1 at Area 5 Record 0", [] { return BuildSlotFrame(EqBandSlot(18), ParameterModel{}, 0); },
       "A5 A5 A5 00 A1 00 05 00 00 08 00 00 78 00 78 00 04 00 A8 AA"},
      {"Main band 6 at Area 10 Record 0", [] { return BuildSlotFrame(EqBandSlot(23), ParameterModel{}, 0); },
       "A5 A5 A5 00 A1 00 0A 00 00 08 88 00 78 00 78 00 04 00 2F AA"},
      {"Device settings to ID 3",
       [] {
         // Device index 2 addresses ID 3; the payload carries last loaded group, the two device
         // settings, the new ID, a zero byte and the temperature threshold, under address 21 00,
         // the address QueryDeviceSettings reads.
         return BuildSlotFrame(kDeviceSettingsSlot, Edited([](ParameterModel& m) {
                                 m.LastLoadedGroup = 3;
                                 m.DeviceSetting1 = 7;
                                 m.DeviceSetting2 = 9;
                                 m.NewDeviceId = 5;
                                 m.TempThreshold = 12;
                               }),
                               2);
       },
       "A5 A5 A5 02 A1 00 21 00 00 08 03 07 09 05 00 0C 00 00 8E AA"},
      {"StoreGroup 1, 19-character name", [] { return StoreGroup(0, 1, "ABCDEFGHIJKLMNOPQRS"); },
       "A5 A5 A5 00 A1 01 27 00 00 14 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 00 D3 AA"},
      {"StoreGroup 8, blanks trimmed", [] { return StoreGroup(4, 8, "  Vocal "); },
       "A5 A5 A5 04 A1 08 27 00 00 14 56 6F 63 61 6C 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 C9 AA"},
      {"StoreGroup 1, empty name", [] { return StoreGroup(0, 1, ""); },
       "A5 A5 A5 00 A1 01 27 00 00 14 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 93 AA"},
      {"StoreGroup 1, a name of 20 bytes fills the field", [] { return StoreGroup(0, 1, "ABCDEFGHIJKLMNOPQRST"); },
       "A5 A5 A5 00 A1 01 27 00 00 14 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 87 AA"},
      {"Block upload header", [] { return WriteBlockHeader(0); }, "A5 A5 A5 00 A1 00 28 00 01 40"},
      {"Stored group 3 upload header", [] { return WriteStoredGroupHeader(0, 3); }, "A5 A5 A5 00 A1 03 29 00 01 40"},
      {"Broadcast High settings carry FF",
       [] {
         // Only the device byte differs from the unicast High settings row, so the checksum
         // changes by exactly FF: 60^FF = 9F.
         return BuildSlotFrame(ChannelSettingsSlot(0), Edited([](ParameterModel& m) { m.OutGainIndex[0] = 200; }), 255);
       },
       "A5 A5 A5 FF A1 00 00 00 00 08 C8 01 00 00 00 00 00 00 9F AA"},
  };
  // Each mismatch reports its action label, naming the failing row.
  for (const auto& g : table) EXPECT_EQ(ToSpacedHex(g.build()), g.hex) << g.action;
}

// The end-to-end tests check the wire against frames written out by hand (tests/support/wire_frames.h); those must
// agree with the literal frames above, and with the program's slot frames for a model where every field differs.
TEST(Frames, HandWrittenWireLayoutMatchesTheGoldenFrames) {
  namespace w = test::wire;
  // The hand-written helpers return unspaced hex of the same frames as the golden query rows.
  EXPECT_EQ(w::StatusQuery(0), "A5A5A500A2002B00000089AA");
  EXPECT_EQ(w::ActiveGroupQuery(2), "A5A5A502A2002800000088AA");
  EXPECT_EQ(w::NamesQuery(0), "A5A5A500A2002600000084AA");
  // Matches the golden Mid settings row, built from device, command, group, two address bytes and
  // the record.
  EXPECT_EQ(w::Frame(0, w::kWrite, 0, 1, 0, w::ChannelRecord(250, 0, 412, 1)),
            "A5A5A500A10001000008FA009C0101000000CEAA");
  EXPECT_EQ(w::Frame(0, w::kWrite, 0, 3, 0, w::MainRecord(0, 301, 0, 0, 0)),
            "A5A5A500A1000300000800002D010000000086AA");
  // Every field gets a value that differs between channels and bands, so a swapped index, field or
  // byte order in either encoder changes some frame.
  ParameterModel m;
  for (int c = 0; c < kChannelCount; ++c) {
    // Gain, on flag and limiter are set only for outputs; the Main bus has no channel settings or
    // limiter record.
    if (c < kOutputCount) {
      m.OutGainIndex[c] = 190 + c, m.OutOn[c] = c & 1, m.LimThreshold[c] = 10 + c, m.LimAttack[c] = 1 + c;
      m.LimRelease[c] = 2 + c;
    }
    m.OutDelay[c] = 300 + 7 * c, m.OutPolarity[c] = (c + 1) & 1, m.HpfFreqIndex[c] = 20 + c, m.HpfType[c] = c;
    m.LpfFreqIndex[c] = 200 + c, m.LpfType[c] = 8 - c;
  }
  for (int b = 0; b < kBandCount; ++b)
    m.EqFreqIndex[b] = 5 * b, m.EqType[b] = b % 3, m.EqPeakGainIndex[b] = 100 + b, m.EqShelfGainIndex[b] = 150 - b,
    m.EqQIndex[b] = 170 - b;
  m.Recoup = 1, m.MasterVolume = 290, m.BtlMode = 2, m.LastLoadedGroup = 4, m.DeviceSetting1 = 9;
  m.DeviceSetting2 = 11, m.NewDeviceId = 7, m.TempThreshold = 13;
  // Compares every slot up to the device-settings query slot, with device index 6, against the
  // hand-written encoding.
  for (int slot = 1; slot <= kQueryDeviceSettingsSlot; ++slot)
    EXPECT_EQ(w::HexOf(BuildSlotFrame(slot, m, 6)), w::SlotWrite(slot, m, 6)) << "slot " << slot;
}

// Because the checksum is an XOR, each request's checksum is the XOR of its fixed bytes with the
// device byte and, where present, the group byte: 0x89 = A2^2B, 0x8A = A2^28, 0x84 = A2^26, 0x8B =
// A2^29.
TEST(Frames, RequestChecksumRules) {
  for (int d : {0, 1, 2, 0x55, 0x7F, 0xFE, 0xFF}) {
    const auto di = static_cast<std::uint8_t>(d);
    EXPECT_EQ(QueryStatus(di)[10], d ^ 0x89) << d;
    EXPECT_EQ(QueryCurrentBlock(di)[10], d ^ 0x8A) << d;
    EXPECT_EQ(QueryGroupNames(di)[10], d ^ 0x84) << d;
    // The device-settings query carries an eight-byte zero payload, so its checksum sits at byte
    // 18, and A2^21^08 = 8B.
    EXPECT_EQ(QueryDeviceSettings(di)[18], d ^ 0x8B) << d;
    for (int n : {1, 8, 20}) {
      EXPECT_EQ(RecallGroup(di, n)[10], d ^ n ^ 0x8A) << d << " " << n;
      EXPECT_EQ(ReadStoredGroup(di, n)[10], d ^ n ^ 0x8B) << d << " " << n;
    }
  }
}

TEST(Frames, SlotTableAddressesEveryRecordOnce) {
  // Slot numbers of the catalogue, and that the slot frames address the block record of their command.
  EXPECT_EQ(ChannelSettingsSlot(0), 1);
  EXPECT_EQ(ChannelSettingsSlot(2), 7);
  EXPECT_EQ(CrossoverSlot(1), 5);
  EXPECT_EQ(CrossoverSlot(3), 36);
  EXPECT_EQ(LimiterSlot(2), 9);
  EXPECT_EQ(EqBandSlot(0), 10);
  EXPECT_EQ(EqBandSlot(17), 27);
  EXPECT_EQ(EqBandSlot(18), 30);
  EXPECT_EQ(EqBandSlot(23), 35);
  // Counts how often each block record is addressed; BlockRecordIndex maps the two address bytes
  // to a record index.
  std::vector<int> seen(kBlockRecordCount, 0);
  const ParameterModel m;
  for (int slot = 1; slot <= kBufferedSlots; ++slot) {
    // The device-settings frame addresses 21 00, so that slot is left out of the count.
    if (slot == kDeviceSettingsSlot) continue;
    const Bytes f = BuildSlotFrame(slot, m, 0);
    // Each counted slot frame is 20 bytes: ten of header, eight of payload, checksum and AA.
    ASSERT_EQ(f.size(), 20u) << slot;
    const int k = BlockRecordIndex(f[6], f[7]);
    ASSERT_GE(k, 0) << slot;
    ++seen[static_cast<std::size_t>(k)];
  }
  // Records 0 to 34 must each be hit once, so no two slots share a record and none is missed.
  for (int k = 0; k < 35; ++k) EXPECT_EQ(seen[static_cast<std::size_t>(k)], 1) << "record " << k;
  // Slot 38, past the table, builds an empty frame.
  EXPECT_TRUE(BuildSlotFrame(38, m, 0).empty());
}

// Trimming strips spaces, ASCII control bytes, DEL and zero bytes from both ends, keeps bytes from
// 0x80 up and blanks inside, then cuts the result to the 20-byte field.
TEST(Frames, StoreGroupTrimsBlanksAndControlCharacters) {
  struct Case { const char* what; std::string name; std::string sent; };
  const Case cases[] = {
      {"spaces", "  Bass  ", "Bass"},
      {"tab, CR, LF", "\t\r\nBass\r\n", "Bass"},
      {"other control characters", std::string("\x01\x1B\x1F" "Bass\x7F\x08\x00", 10), "Bass"},
      {"zero bytes around", std::string("\0\0Bass\0", 7), "Bass"},
      {"blanks inside stay", " Bass  Mid ", "Bass  Mid"},
      {"only blanks and controls", "\x01 \t\x7F", ""},
      {"8-bit text is not trimmed", "\xA0" "Bass\xFF", "\xA0" "Bass\xFF"},
      {"GBK bytes at both ends", "\xC9\xF9 \xD2\xF4", "\xC9\xF9 \xD2\xF4"},
      {"trimmed, then 20 bytes", "   ABCDEFGHIJKLMNOPQRST   ", "ABCDEFGHIJKLMNOPQRST"},
      {"never more than the field's 20 bytes", "ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQRST"},
  };
  for (const Case& c : cases) {
    // A 10-byte header, the 20-byte name field, checksum and AA make 32 bytes.
    const Bytes f = StoreGroup(0, 5, c.name);
    ASSERT_EQ(f.size(), 32u) << c.what;
    Bytes field(c.sent.begin(), c.sent.end());
    // The expected field is zero-padded to 20 bytes, as the frame pads a shorter name.
    field.resize(20, 0);
    EXPECT_EQ(ToSpacedHex(Bytes(f.begin() + 10, f.begin() + 30)), ToSpacedHex(field)) << c.what;
    int sum = 0;
    // XOR of bytes 3 through 29, the header after the sync bytes plus the name field.
    for (std::size_t i = 3; i < 30; ++i) sum ^= f[i];
    EXPECT_EQ(f[30], sum) << c.what;
  }
}

TEST(Frames, MainBusHasNoChannelSettingsNorLimiter) {
  // The outputs keep their slots; the Main bus and channels out of range get none and build nothing, so no
  // command can end up in an EQ band's slot.
  ParameterModel m;
  // kMain, -1 and 4 all map to kNoSlot, and building kNoSlot gives an empty frame.
  for (int c : {kMain, -1, 4}) {
    EXPECT_EQ(ChannelSettingsSlot(c), kNoSlot) << c;
    EXPECT_EQ(LimiterSlot(c), kNoSlot) << c;
    EXPECT_TRUE(BuildSlotFrame(ChannelSettingsSlot(c), m, 0).empty()) << c;
    EXPECT_TRUE(BuildSlotFrame(LimiterSlot(c), m, 0).empty()) << c;
  }
  // The Main bus keeps its crossover slot.
  EXPECT_EQ(CrossoverSlot(kMain), kMainCrossoverSlot);
  for (int c : {-1, 4}) EXPECT_TRUE(BuildSlotFrame(CrossoverSlot(c), m, 0).empty()) << c;
  for (int band : {-1, 24}) EXPECT_TRUE(BuildSlotFrame(EqBandSlot(band), m, 0).empty()) << band;
  EXPECT_EQ(SlotTable(kNoSlot).kind, SlotKind::None);
  // kHigh through kLow each have channel-settings and limiter slots of the matching kind.
  for (int c = kHigh; c <= kLow; ++c) {
    EXPECT_EQ(SlotTable(ChannelSettingsSlot(c)).kind, SlotKind::ChannelSettings) << c;
    EXPECT_EQ(SlotTable(LimiterSlot(c)).kind, SlotKind::Limiter) << c;
  }
}

TEST(Frames, BlockBodyChecksums) {
  // A 664-character hex block: ten header bytes, 320 zero payload bytes, a checksum and AA.
  std::string zeros = "A5A5A500520028000140" + std::string(640, '0') + "00AA";
  const Bytes active = BuildBlockBody(zeros, 0, 0);
  ASSERT_EQ(active.size(), kBlockBodySize);
  // With a zero payload the checksum equals the header's own XOR: 00^A1^00^28^00^01^40 = C8, the
  // block upload header.
  EXPECT_EQ(active[320], 0xC8);
  EXPECT_EQ(active[321], 0xAA);
  // For group 3 the value CA matches the stored-group header 00 A1 03 29 00 01 40, whose XOR is
  // CA.
  EXPECT_EQ(BuildBlockBody(zeros, 0, 3)[320], 0xCA);
  // The body checksum equals the frame checksum over header and payload.
  std::string block = test::NeutralBlockText();
  Bytes header = WriteStoredGroupHeader(7, 12);
  const Bytes body = BuildBlockBody(block, 7, 12);
  // Appends the body without checksum and AA, giving the upload as sent, header then payload.
  header.insert(header.end(), body.begin(), body.end() - 2);
  int sum = 0;  // the XOR of bytes 3 up to the last payload byte
  for (std::size_t i = 3; i < header.size(); ++i) sum ^= header[i];
  EXPECT_EQ(body[320], sum);
  // Reserved bytes 290..329 travel as they stand; the block's own checksum is not used.
  test::PutByte(block, 300, 0x5A);
  // Zeroing the block's checksum byte leaves the body buildable.
  test::PutByte(block, 330, 0x00);
  EXPECT_EQ(BuildBlockBody(block, 0, 0)[290], 0x5A);
  // One hex character short of a whole block builds nothing.
  EXPECT_TRUE(BuildBlockBody(block.substr(0, 663), 0, 0).empty());
}

}  // namespace
}  // namespace k7310
