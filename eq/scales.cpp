// Value tables and unit conversions of the processor.
#include "eq/scales.h"

#include <cmath>
#include <limits>

namespace k7310 {

namespace {

// Truncation toward zero, as the graph and fader conversions need (never rounding). Values an
// int cannot hold (0 Hz gives minus infinity) saturate instead of being undefined; NaN gives 0.
int Trunc(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(std::trunc(v));
}

constexpr int kGraphOriginX = 41 + GraphLeftInset;  // column of 20 Hz

}  // namespace

int FreqToGraphX(double hz) {
  return Trunc(std::log10(hz / 20.0) * GraphSpan / 3.0 + kGraphOriginX);
}

double GraphXToFreq(int x) {
  return 20.0 * std::pow(10.0, (3.0 / GraphSpan) * (x - kGraphOriginX));
}

int GraphXToFreqIndex(int x) { return NearestIndex(FreqTable, GraphXToFreq(x)); }

int DbToGraphY(double db) { return Trunc((15.0 - db) / 45.0 * (GraphHeight - 38) + 16.0); }

int GraphYToGainIndex(int y) {
  // Offsets 18 and 42, not those of DbToGraphY: the graph reads back a little high.
  const double db = 15.0 - (y - 18) / static_cast<double>(GraphHeight - 42) * 45.0;
  return NearestIndex(EqGainTable, db);
}

}  // namespace k7310
