// The reader of REW's filter export ("Save filter settings": a "Filter Settings file"): a header of free lines, then
// one line a filter, such as
//   Filter  3: ON  PK       Fc   1079 Hz  Gain   4.70 dB  Q  2.707
// Pure functions over the file's text; every byte is checked, a line that cannot be read is an error naming its
// number, never a guess.
//
// Accepted (types and keys in any letter case, decimal point or comma, LF or CRLF):
//   PK                 peaking: Fc, Gain and Q, all three required
//   LS / HS            shelf without Q: the cookbook shelf of slope S = 1 (12 dB an octave at most, REW's default)
//   LS 6dB / HS 12dB   shelf of a slope in dB an octave (a separate token after the type): S = slope / 12, 0 < S <= 1
//   LSC / HSC (LSQ / HSQ)  shelf with Q: Fc, Gain and Q
//   None               an unused slot: ignored
//   OFF filters        read (a damaged one is still an error) and listed as left out
// Listed and left out with a reason: every other type (notch, all-pass, band-pass, high- and low-pass, modal, ...) and
// every active filter after the sixth (a channel has six bands).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "eq/eq_fit.h"

namespace k7310 {

inline constexpr std::size_t kMaxRewFileBytes = 256 * 1024;
inline constexpr std::size_t kMaxRewLineLength = 1024;
inline constexpr std::size_t kMaxRewBands = 6;

enum class RewFilterKind { Peak, LowShelf, HighShelf };

struct RewFilter {
  int line = 0;    // 1-based line of the file
  int number = 0;  // REW's filter number
  std::string type;  // the type as the file writes it ("PK", "LS 6dB", "HSC")
  RewFilterKind kind = RewFilterKind::Peak;
  double fcHz = 0.0;
  double gainDb = 0.0;
  double q = 0.0;           // peaks and shelves with Q; 0 for a shelf given by its slope
  double shelfSlope = 0.0;  // cookbook S of a shelf without Q (1 = 12 dB an octave); 0 otherwise
};

struct RewLeftOut {
  int line = 0;
  int number = 0;
  std::string type;
  std::string reason;
};

struct RewLineError {
  int line = 0;  // 0: the file as a whole
  std::string what;
};

struct RewFilterFile {
  std::vector<RewFilter> filters;  // active and supported, at most six, in the file's order
  std::vector<RewLeftOut> leftOut;
  std::vector<RewLineError> errors;
  bool Ok() const { return errors.empty(); }
};

RewFilterFile ParseRewFilters(std::string_view text);

// The cookbook filter REW's filter stands for (a shelf by its Q, else by its slope).
CookbookFilter AsCookbook(const RewFilter& f);
std::vector<CookbookFilter> AsCookbook(const std::vector<RewFilter>& filters);

}  // namespace k7310
