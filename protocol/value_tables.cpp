#include "protocol/value_tables.h"

namespace k7310 {

// Written as the decimal text of each entry, as the other value tables are.
const std::array<double, kTemperatureCount> TemperatureTable = {
    1123.0, 1184.0, 1260.0, 1336.0, 1412.0, 1503.0, 1594.0, 1685.0, 1792.0, 1883.0, 2004.0,
    2110.0, 2232.0, 2353.0, 2490.0, 2627.0, 2779.0, 2915.0, 3037.0, 3219.0, 3386.0, 3538.0,
    3705.0, 3872.0, 4054.0, 4221.0, 4404.0, 4556.0, 4753.0, 4859.0, 5118.0,
};

int NearestIndex(const double* table, std::size_t count, double v) {
  if (count == 0) return -1;
  for (std::size_t i = 1; i < count; ++i) {
    // Written as "not greater" so that a NaN lands on index 0.
    if (!(v > table[i])) {
      return (v - table[i - 1]) > (table[i] - v) ? static_cast<int>(i) : static_cast<int>(i - 1);
    }
  }
  return static_cast<int>(count - 1);
}

}  // namespace k7310
