#include "channel/fader.h"

#include <cmath>

namespace k7310 {

double FaderPixelToDb(int y) {
  // Cut toward zero, never rounded: the fader shows the dB it has passed.
  return std::trunc((5.0 - (y - 26) * 25.0 / 179.0) * 10.0) / 10.0;
}

}  // namespace k7310
