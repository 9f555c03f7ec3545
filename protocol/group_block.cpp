/*
 * Converts between the 664-character hex text of a group block and the parameter model.
 * DecodeBlock reads each field at offsets found through BlockRecordIndex and clamps it.
 * EncodeBlock decodes the original first, rewrites only the fields the model changed, and refits
 * the checksum. BuildBlockBody cuts out the payload for an upload and sums it against the header
 * that is actually sent. Every reader goes through HexByteAt, so each depends on IsBlockText
 * having passed.
 */
#include "protocol/group_block.h"

#include <algorithm>

#include "protocol/catalogue.h"
#include "protocol/hex_text.h"

namespace k7310 {

namespace {

// Block byte n of a checked text.
int ByteAt(std::string_view t, std::size_t n) { return HexByteAt(t, n); }
// Little end first: bytes 0x34 then 0x12 give 0x1234, which is 4660.
int WordAt(std::string_view t, std::size_t n) { return ByteAt(t, n) + 256 * ByteAt(t, n + 1); }

// A field of a record: its first byte and its width (1 or 2 bytes, little end first).
struct FieldBytes {
  int first, width;
};

// The bytes of each record kind that a field of the model reads (the rest of the record is padding, kept).
constexpr FieldBytes kChannelSettings[] = {{0, 1}, {1, 1}, {2, 2}, {4, 1}};
constexpr FieldBytes kCrossover[] = {{0, 1}, {1, 1}, {4, 1}, {5, 1}};
constexpr FieldBytes kLimiter[] = {{0, 1}, {1, 1}, {2, 1}};
constexpr FieldBytes kEqBand[] = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {6, 1}};
constexpr FieldBytes kMainSettings[] = {{0, 1}, {2, 2}, {4, 2}, {6, 1}, {7, 1}};

void PutByte(std::string& text, std::size_t n, std::uint8_t b) {
  static const char kDigits[] = "0123456789ABCDEF";
  text[2 * n] = kDigits[b >> 4];
  text[2 * n + 1] = kDigits[b & 0x0F];
}

// A block of zeros behind the active group's header, with its end byte: the base of a model that no block was
// shown for.
std::string ZeroBlockText() {
  // Device index 0 and length 320, then zeros up to byte 331, which becomes the end byte; the
  // checksum byte stays 0 because EncodeBlock recomputes it.
  Bytes block = WriteBlockHeader(0);
  block.resize(kBlockSize, 0);
  block[kBlockSize - 1] = kEnd;
  return ToHexText(block);
}

// Writes the fields of record k whose bytes differ between what the model gives and what the block decodes to.
template <std::size_t N>
void Merge(std::string& text, int k, const ParameterRecord& wanted, const ParameterRecord& held,
           const FieldBytes (&fields)[N]) {
  const std::size_t at = BlockRecordOffset(k);
  for (const FieldBytes& f : fields) {
    bool differs = false;
    // A two-byte field counts as changed when either byte differs, and it is then written whole,
    // so a word never ends up half old and half new.
    for (int i = f.first; i < f.first + f.width; ++i) differs |= wanted[i] != held[i];
    if (!differs) continue;
    for (int i = f.first; i < f.first + f.width; ++i) PutByte(text, at + static_cast<std::size_t>(i), wanted[i]);
  }
}

}  // namespace

int BlockRecordIndex(int areaCode, int record) {
  // For the outputs, area 1 with record 4 gives 13, at byte 10 + 8 x 13 = 114. Main areas 3..10
  // give 27..34, and any other address, including a Main area with a nonzero record, gives -1.
  if (areaCode >= 0 && areaCode <= 2 && record >= 0 && record <= 8) return 9 * areaCode + record;
  if (areaCode >= 3 && areaCode <= 10 && record == 0) return 24 + areaCode;
  return -1;
}

bool IsBlockText(std::string_view text) {
  if (text.size() < kBlockTextLength) return false;
  return std::all_of(text.begin(), text.begin() + kBlockTextLength, [](char c) { return HexDigitValue(c) >= 0; });
}

bool DecodeBlock(std::string_view t, ParameterModel& m) {
  // The check comes before any write, which is what leaves the model untouched on false.
  if (!IsBlockText(t)) return false;
  for (int c = 0; c < kOutputCount; ++c) {
    const std::size_t ch = BlockRecordOffset(BlockRecordIndex(c, 0));
    // The clamps bound values only from above, and fields such as on/off, polarity and the limiter
    // go in unclamped.
    m.OutGainIndex[c] = std::min(ByteAt(t, ch), MaxOutGainIndex(c));
    m.OutOn[c] = ByteAt(t, ch + 1);
    m.OutDelay[c] = WordAt(t, ch + 2);
    m.OutPolarity[c] = ByteAt(t, ch + 4);
    const std::size_t lim = BlockRecordOffset(BlockRecordIndex(c, 2));
    m.LimThreshold[c] = ByteAt(t, lim);
    m.LimAttack[c] = ByteAt(t, lim + 1);
    m.LimRelease[c] = ByteAt(t, lim + 2);
  }
  for (int c = 0; c < kChannelCount; ++c) {
    const int k = c < kOutputCount ? BlockRecordIndex(c, 1) : BlockRecordIndex(area::kMainCrossover, 0);
    const std::size_t x = BlockRecordOffset(k);
    m.HpfFreqIndex[c] = std::min(ByteAt(t, x), kMaxFreqIndex);
    m.HpfType[c] = std::min(ByteAt(t, x + 1), kMaxFilterType);
    m.LpfFreqIndex[c] = std::min(ByteAt(t, x + 4), kMaxFreqIndex);
    m.LpfType[c] = std::min(ByteAt(t, x + 5), kMaxFilterType);
  }
  for (int i = 0; i < kBandCount; ++i) {
    const std::size_t b = BlockRecordOffset(BlockRecordIndex(EqBandArea(i), EqBandRecordNumber(i)));
    m.EqFreqIndex[i] = std::min(ByteAt(t, b), kMaxFreqIndex);
    m.EqType[i] = std::min(ByteAt(t, b + 1), kMaxEqType);
    m.EqPeakGainIndex[i] = std::min(WordAt(t, b + 2), kMaxEqGainIndex);
    m.EqShelfGainIndex[i] = std::min(WordAt(t, b + 4), kMaxEqGainIndex);
    m.EqQIndex[i] = std::min(ByteAt(t, b + 6), kMaxQIndex);
  }
  const std::size_t main = BlockRecordOffset(BlockRecordIndex(area::kMainSettings, 0));
  m.Recoup = ByteAt(t, main);
  // The volume bar stops at 301: the model holds what it shows, so that the Main settings never send back more.
  m.MasterVolume = std::min(WordAt(t, main + 2), kMaxMasterVolume);
  // The Main bus's delay and polarity come from bytes 4..6 of the Main settings record and land at
  // index kMain.
  m.OutDelay[kMain] = WordAt(t, main + 4);
  m.OutPolarity[kMain] = ByteAt(t, main + 6);
  m.BtlMode = ByteAt(t, main + 7);
  return true;
}

std::uint8_t BlockChecksum(std::string_view block) {
  int x = 0;
  // Covers bytes 3..329: the sync bytes, byte 330 that holds the sum, and end byte 331 stay out,
  // so the stored checksum never feeds into itself.
  for (std::size_t n = 3; n < kBlockSize - 2; ++n) x ^= ByteAt(block, n);
  return static_cast<std::uint8_t>(x);
}

std::string EncodeBlock(std::string_view original, const ParameterModel& m) {
  ParameterModel held;
  // The decoded original holds what the model would hold had nothing changed, clamps included.
  // Comparing against it, and not against the raw bytes, leaves unwritten an out-of-range byte the
  // decode clamped (say an HPF frequency above kMaxFreqIndex) for as long as the model keeps the
  // clamped value.
  if (!DecodeBlock(original, held)) return {};
  std::string text(original.substr(0, kBlockTextLength));
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  for (int c = 0; c < kOutputCount; ++c) {
    Merge(text, BlockRecordIndex(c, 0), ChannelSettingsRecord(m, c), ChannelSettingsRecord(held, c),
          kChannelSettings);
    Merge(text, BlockRecordIndex(c, 2), LimiterRecord(m, c), LimiterRecord(held, c), kLimiter);
  }
  for (int c = 0; c < kChannelCount; ++c) {
    const int k = c < kOutputCount ? BlockRecordIndex(c, 1) : BlockRecordIndex(area::kMainCrossover, 0);
    Merge(text, k, CrossoverRecord(m, c), CrossoverRecord(held, c), kCrossover);
  }
  for (int i = 0; i < kBandCount; ++i)
    Merge(text, BlockRecordIndex(EqBandArea(i), EqBandRecordNumber(i)), EqBandRecord(m, i), EqBandRecord(held, i),
          kEqBand);
  Merge(text, BlockRecordIndex(area::kMainSettings, 0), MainSettingsRecord(m), MainSettingsRecord(held),
        kMainSettings);
  PutByte(text, kBlockSize - 2, BlockChecksum(text));
  return text;
}


std::string ModelBlockText(std::string_view base, const ParameterModel& m) {
  return IsBlockText(base) ? EncodeBlock(base, m) : EncodeBlock(ZeroBlockText(), m);
}

Bytes BuildBlockBody(std::string_view text, std::uint8_t d, int target) {
  if (!IsBlockText(text)) return {};
  Bytes body;
  body.reserve(kBlockBodySize);
  // 0x01 and 0x40 are the two length bytes of 320 (0x0140). Together with the device, the write
  // type and the group and area bytes, this equals FrameChecksum over the header that
  // WriteBlockHeader or WriteStoredGroupHeader sends; the record byte 0 adds nothing. The block's
  // own header and byte 330 are never sent, so the checksum fits the new target.
  std::uint8_t x = d ^ 0x01 ^ 0x40 ^ frame_type::kWrite;
  x ^= target == 0 ? area::kActiveGroup : static_cast<std::uint8_t>(target ^ area::kStoredGroup);
  for (std::size_t n = 10; n < 10 + kBlockPayloadSize; ++n) {
    const auto b = static_cast<std::uint8_t>(ByteAt(text, n));
    body.push_back(b);
    x ^= b;
  }
  body.push_back(x);
  body.push_back(kEnd);
  return body;
}

}  // namespace k7310
