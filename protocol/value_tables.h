// The processor's value tables (every parameter travels as an index into one of them), the table the replies'
// temperatures are read against, and the lookup every value goes through to its index. Pure data and functions.
#pragma once

#include <array>
#include <cstddef>

namespace k7310 {

inline constexpr std::size_t kFreqCount = 244;
inline constexpr std::size_t kEqGainCount = 181;
inline constexpr std::size_t kQCount = 180;
inline constexpr std::size_t kChannelGainCount = 251;
inline constexpr std::size_t kTemperatureCount = 31;

extern const std::array<double, kFreqCount> FreqTable;
extern const std::array<double, kEqGainCount> EqGainTable;
extern const std::array<double, kQCount> QTable;
extern const std::array<double, kChannelGainCount> ChannelGainTable;

// The range a typed value of a band (and a crossover's frequency) is clamped to before its nearest entry is taken:
// the verbs clamp with it and the band table's edits write its ends back.
struct ValueRange {
  double low, high;
};
inline constexpr ValueRange kFreqRangeHz{19.7, 21900.0};
inline constexpr ValueRange kQRange{0.2, 36.0};
inline constexpr ValueRange kEqGainRangeDb{-24.0, 12.0};

// Raw temperature readings of the status reply, one per temperature step (step 0 is the hottest).
extern const std::array<double, kTemperatureCount> TemperatureTable;

// Index of the entry nearest to v in an ascending table; the lower index on a tie. NaN gives 0,
// an empty table -1.
int NearestIndex(const double* table, std::size_t count, double v);
template <std::size_t N>
int NearestIndex(const std::array<double, N>& table, double v) {
  return NearestIndex(table.data(), N, v);
}

}  // namespace k7310
