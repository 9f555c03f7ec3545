/*
 * Turns the model and unit addresses into the byte frames the program sends, all through
 * BuildFrame or BuildHeader. A table built at compile time maps each slot number to a record kind,
 * the channel or band it reads, and its area and record bytes. BuildSlotFrame looks slots up
 * there, and EqBandArea and EqBandRecordNumber read the same entries, so their callers address
 * bands as the writes do. Queries, recall, store and the upload headers build their frames
 * directly.
 */
#include "protocol/catalogue.h"

#include <array>

namespace k7310 {

namespace {

// Entry 0 (kNoSlot) and every entry left unassigned stay value-initialized: kind None, with zero
// bytes. Output c takes slots 1 + 3c to 3 + 3c, with area c and records 0, 1 and 2; c = 1 gives
// slots 4, 5 and 6.
constexpr std::array<SlotCommand, kSlotCount + 1> MakeSlotTable() {
  std::array<SlotCommand, kSlotCount + 1> t{};
  for (int c = 0; c < kOutputCount; ++c) {
    const auto a = static_cast<std::uint8_t>(c);
    t[ChannelSettingsSlot(c)] = {SlotKind::ChannelSettings, c, a, 0};
    t[CrossoverSlot(c)] = {SlotKind::Crossover, c, a, 1};
    t[LimiterSlot(c)] = {SlotKind::Limiter, c, a, 2};
  }
  for (int i = 0; i < kBandCount; ++i) {
    // Bands 0..17 sit six per output: band 7 gets area 7 / 6 = 1, record 3 + 7 % 6 = 4 and slot
    // 17. Later bands each take their own Main area, counting from area::kMainEqFirst, with record
    // 0 at slot 12 + band, which leaves slots 28 and 29 for the settings below.
    const bool main = i >= 18;
    t[EqBandSlot(i)] = {SlotKind::EqBand, i,
                        static_cast<std::uint8_t>(main ? area::kMainEqFirst + (i - 18) : i / 6),
                        static_cast<std::uint8_t>(main ? 0 : 3 + i % 6)};
  }
  t[kMainSettingsSlot] = {SlotKind::MainSettings, kMain, area::kMainSettings, 0};
  t[kDeviceSettingsSlot] = {SlotKind::DeviceSettings, 0, area::kDeviceSettings, 0};
  t[kMainCrossoverSlot] = {SlotKind::Crossover, kMain, area::kMainCrossover, 0};
  t[kQueryDeviceSettingsSlot] = {SlotKind::QueryDeviceSettings, 0, area::kDeviceSettings, 0};
  return t;
}

constexpr auto kSlotTable = MakeSlotTable();

Bytes Request(std::uint8_t d, std::uint8_t group, std::uint8_t areaCode) {
  return BuildFrame(d, frame_type::kRead, group, areaCode, 0, {});
}

}  // namespace

SlotCommand SlotTable(int slot) {
  // Anything outside 1..kSlotCount, kNoSlot included, gives kind None, for which BuildSlotFrame
  // returns an empty frame.
  if (slot < 1 || slot > kSlotCount) return {};
  return kSlotTable[static_cast<std::size_t>(slot)];
}

// A band out of range maps to kNoSlot and so reads the zero bytes of entry 0.
std::uint8_t EqBandArea(int band) { return kSlotTable[EqBandSlot(band)].areaCode; }
std::uint8_t EqBandRecordNumber(int band) { return kSlotTable[EqBandSlot(band)].record; }

Bytes BuildParameterFrame(std::uint8_t d, std::uint8_t areaCode, std::uint8_t record, const ParameterRecord& p) {
  return BuildFrame(d, frame_type::kWrite, 0, areaCode, record, p);
}

Bytes BuildSlotFrame(int slot, const ParameterModel& m, std::uint8_t d) {
  const SlotCommand cmd = SlotTable(slot);
  switch (cmd.kind) {
    case SlotKind::ChannelSettings:
      return BuildParameterFrame(d, cmd.areaCode, cmd.record, ChannelSettingsRecord(m, cmd.index));
    case SlotKind::Crossover:
      return BuildParameterFrame(d, cmd.areaCode, cmd.record, CrossoverRecord(m, cmd.index));
    case SlotKind::Limiter:
      return BuildParameterFrame(d, cmd.areaCode, cmd.record, LimiterRecord(m, cmd.index));
    case SlotKind::EqBand:
      return BuildParameterFrame(d, cmd.areaCode, cmd.record, EqBandRecord(m, cmd.index));
    case SlotKind::MainSettings:
      return BuildParameterFrame(d, cmd.areaCode, cmd.record, MainSettingsRecord(m));
    case SlotKind::DeviceSettings:
      return BuildParameterFrame(d, cmd.areaCode, cmd.record, DeviceSettingsRecord(m));
    case SlotKind::QueryDeviceSettings:
      return QueryDeviceSettings(d);
    case SlotKind::None:
      break;
  }
  return {};
}

Bytes QueryDeviceSettings(std::uint8_t d) {
  const std::array<std::uint8_t, 8> zeros{};
  return BuildFrame(d, frame_type::kRead, 0, area::kDeviceSettings, 0, zeros);
}
Bytes QueryStatus(std::uint8_t d) { return Request(d, 0, area::kStatus); }
Bytes QueryCurrentBlock(std::uint8_t d) { return Request(d, 0, area::kActiveGroup); }
Bytes RecallGroup(std::uint8_t d, int n) { return Request(d, static_cast<std::uint8_t>(n), area::kActiveGroup); }
Bytes QueryGroupNames(std::uint8_t d) { return Request(d, 0, area::kGroupNames); }
Bytes ReadStoredGroup(std::uint8_t d, int n) { return Request(d, static_cast<std::uint8_t>(n), area::kStoredGroup); }

std::string TrimGroupName(std::string_view name) {
  // Blanks and control characters (0x00..0x20 and DEL); bytes from 0x80 up are text in the 8-bit code page (a GBK
  // character's bytes among them), never trimmed.
  const auto blank = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F;
  };
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  return std::string(name);
}

Bytes StoreGroup(std::uint8_t d, int n, std::string_view nameBytes) {
  const std::string name = TrimGroupName(nameBytes);
  // The name field is always 20 bytes: "  Hall A " goes out as the six bytes of "Hall A" followed
  // by fourteen zeros, and bytes past the twentieth are dropped.
  std::array<std::uint8_t, 20> payload{};
  for (std::size_t i = 0; i < name.size() && i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(name[i]);
  return BuildFrame(d, frame_type::kWrite, static_cast<std::uint8_t>(n), area::kStoreGroup, 0, payload);
}

// Only the header; its length field announces the 320 payload bytes that BuildBlockBody supplies
// with their own checksum and end byte.
Bytes WriteBlockHeader(std::uint8_t d) { return BuildHeader(d, frame_type::kWrite, 0, area::kActiveGroup, 0, 320); }
Bytes WriteStoredGroupHeader(std::uint8_t d, int n) {
  return BuildHeader(d, frame_type::kWrite, static_cast<std::uint8_t>(n), area::kStoredGroup, 0, 320);
}

}  // namespace k7310
