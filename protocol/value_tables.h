// The value tables the replies are read against, and the lookup every table index goes through. Pure functions.
// The tables of the parameters (frequencies, gains, Qs) live with their conversions in eq/scales.h.
#pragma once

#include <array>
#include <cstddef>

namespace k7310 {

inline constexpr std::size_t kTemperatureCount = 31;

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
