#include "presets/group_encode.h"

#include <cstddef>
#include <cstdio>

#include "presets/group_file.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"

namespace k7310 {
namespace {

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

// Writes the fields of record k whose bytes differ between what the model gives and what the block decodes to.
template <std::size_t N>
void Merge(std::string& text, int k, const ParameterRecord& wanted, const ParameterRecord& held,
           const FieldBytes (&fields)[N]) {
  const std::size_t at = BlockRecordOffset(k);
  for (const FieldBytes& f : fields) {
    bool differs = false;
    for (int i = f.first; i < f.first + f.width; ++i) differs |= wanted[i] != held[i];
    if (!differs) continue;
    for (int i = f.first; i < f.first + f.width; ++i) PutByte(text, at + static_cast<std::size_t>(i), wanted[i]);
  }
}

}  // namespace

std::string EncodeBlock(std::string_view original, const ParameterModel& m) {
  ParameterModel held;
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

}  // namespace k7310
