// The channel strip's scale that is not the unit's: a row of an output's gain fader and the dB it stands for.
// Pure functions only.
#pragma once

namespace k7310 {

// The dB of a fader row: row 26 is +5.0 dB, 25 dB per 179 rows, cut to 0.1 dB toward zero.
double FaderPixelToDb(int y);

}  // namespace k7310
