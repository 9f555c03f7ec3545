// Fitting filters onto the unit's band tables. Both sides are computed with the standard peaking and shelving biquads
// of the Audio EQ Cookbook (R. Bristow-Johnson) at a named sample rate, 48 kHz unless told: not with the response
// graph's display math (eq/filters.h, eq/response.h), whose bandwidth term differs from the standard filter.
//
// The fit starts from every filter's nearest table entries and searches the neighbouring entries of all bands
// together (coordinate descent over +-1, 2, 4 and 8 steps of each parameter and +-1 steps of two at once) for the
// smallest largest difference between the summed responses over 20 Hz .. 20 kHz (a log grid, 64 points an octave);
// of two equal largest differences the smaller RMS wins. It never ends worse than the nearest entries.
#pragma once

#include <array>
#include <vector>

#include "eq/filters.h"
#include "protocol/model.h"

namespace k7310 {

inline constexpr double kDefaultFitRateHz = 48000.0;
inline constexpr double kMinFitRateHz = 44100.0;
inline constexpr double kMaxFitRateHz = 384000.0;
// The unit's shelves take no Q: they are modelled as the cookbook shelf at the table frequency with the slope the
// processor's own display gives them.
inline constexpr double kUnitShelfSlope = 1.3;

enum class CookbookShape { Peak, LowShelf, HighShelf };

// One cookbook filter: a peak by Q; a shelf by Q when q > 0, else by its slope S (1: 12 dB an octave).
struct CookbookFilter {
  CookbookShape shape = CookbookShape::Peak;
  double fcHz = 1000.0;
  double gainDb = 0.0;
  double q = 0.0;
  double shelfSlope = 1.0;
};

Biquad CookbookCoefficients(const CookbookFilter& f, double rateHz);
// 20 log10 |H| of a section at hz (the cookbook's sin^2(w/2) form, exact at low frequencies too).
double CookbookLevelDb(const Biquad& s, double hz, double rateHz);

// A band of the unit in table indices: EqType (0 PEQ, 1 low shelf, 2 high shelf), FreqTable, QTable and
// EqGainTable indices (the gain in effect for the type).
struct UnitBand {
  int type = 0;
  int freqIndex = 0;
  int qIndex = 4;
  int gainIndex = 120;
  bool operator==(const UnitBand&) const = default;
};
using ChannelBands = std::array<UnitBand, kBandsPerChannel>;

CookbookFilter UnitBandFilter(const UnitBand& b);

struct FitFigures {
  double maxDb = 0.0;
  double rmsDb = 0.0;
};

struct FitResult {
  int used = 0;         // bands 0..used-1 hold the filters in order; the rest are flat PEQ bands (0 dB)
  ChannelBands nearest{};
  ChannelBands fitted{};
  FitFigures nearestFigures;
  FitFigures fittedFigures;
  int rounds = 0;       // descent passes over all bands
};

// At most six filters (more are ignored), each below half the rate; rateHz within kMinFitRateHz..kMaxFitRateHz.
FitResult FitToTables(const std::vector<CookbookFilter>& filters, double rateHz = kDefaultFitRateHz);

// The largest and RMS difference (dB) between the bands' summed response and the filters' over the fit's grid.
FitFigures Deviation(const std::vector<CookbookFilter>& filters, const ChannelBands& bands, double rateHz);

}  // namespace k7310
