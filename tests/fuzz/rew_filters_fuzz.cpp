// Arbitrary bytes as REW's filter settings file, through the reader and, for one input in 256 (by a hash of its bytes,
// as a fit takes some 30 ms), the fit.
// Properties: no crash and no unbounded work; an input over the size limit gives one error for the whole file and
// nothing else; an error names a line of the input (or 0, the whole file); Ok exactly when there is no error; at most
// six filters are kept, each within the ranges the reader promises (Fc in (0, 100 kHz], gain in [-60, +60] dB, a
// peak with Q in (0, 100], a shelf with either Q or a slope in (0, 1]); the fit of the kept filters below half the
// rate ends with finite figures, never worse than the nearest entries, on bands inside the tables.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "eq/eq_fit.h"
#include "eq/rew_filters.h"
#include "fuzz_check.h"
#include "protocol/model.h"

namespace {

using namespace k7310;

bool InTables(const UnitBand& b) {
  return b.type >= 0 && b.type <= kMaxEqType && b.freqIndex >= 0 && b.freqIndex <= kMaxFreqIndex && b.qIndex >= 0 &&
         b.qIndex <= kMaxQIndex && b.gainIndex >= 0 && b.gainIndex <= kMaxEqGainIndex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const RewFilterFile f = ParseRewFilters(text);
  K7310_FUZZ_CHECK(f.Ok() == f.errors.empty());
  if (size > kMaxRewFileBytes) {
    K7310_FUZZ_CHECK(f.errors.size() == 1 && f.errors[0].line == 0 && f.filters.empty() && f.leftOut.empty());
    return 0;
  }
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  for (const RewLineError& e : f.errors) K7310_FUZZ_CHECK(e.line >= 0 && static_cast<std::size_t>(e.line) <= lines);
  for (const RewLeftOut& l : f.leftOut) K7310_FUZZ_CHECK(l.line >= 1 && static_cast<std::size_t>(l.line) <= lines);
  K7310_FUZZ_CHECK(f.filters.size() <= kMaxRewBands);
  std::vector<CookbookFilter> below;
  for (const RewFilter& r : f.filters) {
    K7310_FUZZ_CHECK(r.line >= 1 && static_cast<std::size_t>(r.line) <= lines);
    K7310_FUZZ_CHECK(r.fcHz > 0.0 && r.fcHz <= 100000.0);
    K7310_FUZZ_CHECK(r.gainDb >= -60.0 && r.gainDb <= 60.0);
    K7310_FUZZ_CHECK(r.q >= 0.0 && r.q <= 100.0);
    if (r.kind == RewFilterKind::Peak) {
      K7310_FUZZ_CHECK(r.q > 0.0 && r.shelfSlope == 0.0);
    } else {
      K7310_FUZZ_CHECK((r.q > 0.0) != (r.shelfSlope > 0.0) && r.shelfSlope <= 1.0);
    }
    if (r.fcHz < kDefaultFitRateHz / 2.0) below.push_back(AsCookbook(r));
  }
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  if ((hash & 0xFF) != 0 || below.empty()) return 0;
  const FitResult fit = FitToTables(below);
  K7310_FUZZ_CHECK(fit.used == static_cast<int>(below.size()));
  K7310_FUZZ_CHECK(std::isfinite(fit.nearestFigures.maxDb) && std::isfinite(fit.fittedFigures.maxDb));
  K7310_FUZZ_CHECK(std::isfinite(fit.fittedFigures.rmsDb));
  K7310_FUZZ_CHECK(fit.fittedFigures.maxDb <= fit.nearestFigures.maxDb);
  for (int b = 0; b < kBandsPerChannel; ++b) K7310_FUZZ_CHECK(InTables(fit.fitted[b]) && InTables(fit.nearest[b]));
  return 0;
}
