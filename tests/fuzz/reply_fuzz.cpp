// Arbitrary text at the front of the receive text into every reply decoder.
// Properties, each against the text itself read by a hex reader of this file's own: the head's fields are the bytes
// at their places; a decoder accepts a text exactly when it is long enough for its kind and carries its kind's type,
// group, area, record and length; every decoded field is the byte (or the two bytes, low first) it comes from, a
// byte that is no hex pair reading as 0; the temperature step is the table entry nearest the capped reading; and a
// text is at most one kind of reply.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "eq/scales.h"
#include "fuzz_check.h"
#include "protocol/frame.h"
#include "protocol/group_block.h"
#include "protocol/reply.h"

namespace {

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Frame byte n of the text: -1 when the text ends before it or holds no hex pair there.
int B(std::string_view t, std::size_t n) {
  if (t.size() < 2 * n + 2) return -1;
  const int hi = Digit(t[2 * n]), lo = Digit(t[2 * n + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// The byte as a decoded field: a non-hex pair reads as 0.
int Field(std::string_view t, std::size_t n) { return B(t, n) < 0 ? 0 : B(t, n); }

bool Head(std::string_view t, int type, int group, int area, int record, int length) {
  return B(t, 4) == type && B(t, 5) == group && B(t, 6) == area && B(t, 7) == record && B(t, 8) == length >> 8 &&
         B(t, 9) == (length & 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace k7310;
  const std::string_view rx(reinterpret_cast<const char*>(data), size);
  const ReplyHead head = ReadHead(rx);
  K7310_FUZZ_CHECK(head.type == B(rx, 4) && head.group == B(rx, 5) && head.area == B(rx, 6) &&
                   head.record == B(rx, 7));
  K7310_FUZZ_CHECK(head.length == (B(rx, 8) < 0 || B(rx, 9) < 0 ? -1 : B(rx, 8) * 256 + B(rx, 9)));
  K7310_FUZZ_CHECK(StartsWithSync(rx) == (rx.substr(0, 6) == "A5A5A5"));

  int kinds = 0;
  const auto settings = DecodeDeviceSettings(rx);
  K7310_FUZZ_CHECK(settings.has_value() == (rx.size() >= 40 && Head(rx, 0x52, 0, 0x21, 0, 8)));
  if (settings) {
    ++kinds;
    K7310_FUZZ_CHECK(settings->lastLoadedGroup == Field(rx, 10) && settings->setting1 == Field(rx, 11) &&
                     settings->setting2 == Field(rx, 12) && settings->tempThreshold == Field(rx, 15) &&
                     settings->replyingIndex == Field(rx, 3));
  }
  const auto status = DecodeStatus(rx);
  K7310_FUZZ_CHECK(status.has_value() == (rx.size() >= 40 && Head(rx, 0x52, 0, 0x2B, 0, 8)));
  if (status) {
    ++kinds;
    const int raw = Field(rx, 12) + 256 * Field(rx, 13);
    K7310_FUZZ_CHECK(status->tempRaw == (raw < 5118 ? raw : 5118));
    K7310_FUZZ_CHECK(status->attenuationDb == Field(rx, 14));
    // The step's table entry is as near the reading as any other.
    K7310_FUZZ_CHECK(status->tempStep >= 0 && status->tempStep < static_cast<int>(TemperatureTable.size()));
    const double chosen = std::fabs(TemperatureTable[static_cast<std::size_t>(status->tempStep)] - status->tempRaw);
    for (const double t : TemperatureTable) K7310_FUZZ_CHECK(chosen <= std::fabs(t - status->tempRaw));
  }
  const bool settingsAck = IsSettingsAck(rx);
  K7310_FUZZ_CHECK(settingsAck == (rx.size() >= 24 && Head(rx, 0x51, 0, 0x21, 0, 0)));
  kinds += settingsAck;
  const bool storeAck = IsStoreAck(rx);
  K7310_FUZZ_CHECK(storeAck == (rx.size() >= 24 && Head(rx, 0x51, 0, 0x00, 0, 0)));
  kinds += storeAck;
  // The group replies are told by their type and area only (their group byte is the group's number).
  const bool stored = IsStoredGroup(rx);
  K7310_FUZZ_CHECK(stored == (rx.size() >= 664 && B(rx, 4) == 0x52 && B(rx, 6) == 0x29));
  kinds += stored;
  const bool active = IsActiveGroup(rx);
  K7310_FUZZ_CHECK(active == (rx.size() >= 664 && B(rx, 4) == 0x52 && B(rx, 6) == 0x28));
  kinds += active;
  const auto names = DecodeGroupNames(rx);
  K7310_FUZZ_CHECK(names.has_value() == (rx.size() >= 824 && B(rx, 4) == 0x52 && B(rx, 5) == 0 && B(rx, 6) == 0x26));
  if (names) {
    ++kinds;
    for (std::size_t j = 0; j < 20; ++j)
      for (std::size_t k = 0; k < 20; ++k) K7310_FUZZ_CHECK((*names)[j][k] == Field(rx, 10 + 20 * j + k));
  }
  K7310_FUZZ_CHECK(kinds <= 1);
  return 0;
}
