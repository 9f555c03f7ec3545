/*
 * Converts unsigned words to upper-case hex text and parses hex text into a non-negative int
 * through HexDigitValue. Bad or oversized input is rejected by throwing.
 */
#include "protocol/hex_text.h"

#include <stdexcept>

namespace k7310 {

std::string WordToHex(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    // Digits are prepended low nibble first, so 0x1A3 builds "3", "A3", "1A3". The do-while still
    // yields "0" for zero.
    out.insert(out.begin(), kDigits[value & 0xFu]);
    value >>= 4;
  } while (value != 0);
  // Pads on the left to four digits ("1A3" becomes "01A3"); longer results are left whole.
  if (out.size() < 4) out.insert(0, 4 - out.size(), '0');
  return out;
}

int HexToInt(std::string_view text) {
  if (text.empty()) throw std::invalid_argument("empty hexadecimal text");
  long long value = 0;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) throw std::invalid_argument("not a hexadecimal number: \"" + std::string(text) + "\"");
    value = value * 16 + digit;
    // Checked on every digit so that long text cannot overflow the accumulator.
    if (value > 0x7FFFFFFFLL) {
      throw std::out_of_range("hexadecimal number too large: \"" + std::string(text) + "\"");
    }
  }
  return static_cast<int>(value);
}

}  // namespace k7310
