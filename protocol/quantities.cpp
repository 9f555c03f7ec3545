/*
 * Converts between the unit's step scales and physical units. Every conversion onto a scale goes
 * through Fit, which rounds, clamps and reports whether the request lay outside the range.
 */
#include "protocol/quantities.h"

#include <algorithm>
#include <cmath>

#include "protocol/model.h"

namespace k7310 {
namespace {

// `value` rounded (ties away from zero) into low..high.
OnScale Fit(double value, int low, int high) {
  if (std::isnan(value)) return {low, true};
  // The 1e-6 slack keeps a value that misses an end only by floating-point error from being
  // reported as clamped.
  const bool clamped = value < low - 1e-6 || value > high + 1e-6;
  return {static_cast<int>(std::lround(std::clamp(value, double(low), double(high)))), clamped};
}

}  // namespace

// For example, the longest delay of 412 steps is 8.652 ms.
double DelayStepsToMs(int steps) { return steps * kDelayStepMs; }
double DelayStepsToMetres(int steps) { return DelayStepsToMs(steps) / kSoundMsPerMetre; }
double DelayStepsToFeet(int steps) { return DelayStepsToMs(steps) * kFeetPerMetre / kSoundMsPerMetre; }

OnScale DelayStepsOfMs(double ms) { return Fit(ms / kDelayStepMs, 0, kMaxDelaySteps); }
OnScale DelayStepsOf(double steps) { return Fit(steps, 0, kMaxDelaySteps); }

// Position 301 gives 0 and position 1 gives -600; position 0 falls through the same formula to
// -602.
int MasterVolumeTenths(int position) { return position * 2 - 602; }

std::optional<double> MasterVolumeDb(int position) {
  if (position == 0) return std::nullopt;
  return MasterVolumeTenths(position) / 10.0;
}

// Inverts position x 0.2 - 60.2: -60.0 dB gives (0.2)/0.2 = 1 and 0 dB gives 301. Position 0
// cannot come out, because the low bound is 1.
OnScale MasterVolumeOfDb(double db) { return Fit((db + 60.2) / 0.2, 1, kMaxMasterVolume); }
OnScale MasterVolumeOf(double position) { return Fit(position, 0, kMaxMasterVolume); }

// Out-of-range steps are clamped first, so step 40 reads as 10 °C.
int TemperatureCelsius(int step) { return 70 - 2 * std::clamp(step, 0, kMaxTemperatureStep); }

}  // namespace k7310
