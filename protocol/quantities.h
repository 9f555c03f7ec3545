// The unit's scales that are not the equaliser's, one function a conversion: the master volume's positions and dB,
// the delay's steps, milliseconds and distances, the temperature's steps and degrees. Every client (the window, the
// command-line tool, the HTTP API, the verbs) converts through these.
#pragma once

#include <optional>

namespace k7310 {

// The delay: 0..412 steps of 0.021 ms; sound covers a metre in 2.9034 ms.
inline constexpr int kMaxDelaySteps = 412;
inline constexpr double kDelayStepMs = 0.021;
inline constexpr double kSoundMsPerMetre = 2.9034;
inline constexpr double kFeetPerMetre = 3.281;

// A value brought onto a scale: the nearest step inside its range, and whether the value asked for was outside it.
struct OnScale {
  int value = 0;
  bool clamped = false;
  bool operator==(const OnScale&) const = default;
};

double DelayStepsToMs(int steps);
double DelayStepsToMetres(int steps);
double DelayStepsToFeet(int steps);
// The nearest step of `ms` (ties away from zero), within 0..kMaxDelaySteps. NaN: 0, clamped.
OnScale DelayStepsOfMs(double ms);
// A number of steps given as a number (a JSON value): rounded, within 0..kMaxDelaySteps.
OnScale DelayStepsOf(double steps);

// The master volume: position 0 is muted, 1..301 are -60.0..0.0 dB in 0.2 dB (position x 0.2 - 60.2 dB).
// In exact tenths of a dB (-600..0); position 0 gives -602, which no one shows.
int MasterVolumeTenths(int position);
// nullopt at position 0 (muted).
std::optional<double> MasterVolumeDb(int position);
// The nearest position of `db` within 1..301 (a level never mutes). NaN: position 1, clamped.
OnScale MasterVolumeOfDb(double db);
// A position given as a number: rounded, within 0..301.
OnScale MasterVolumeOf(double position);

// The temperature reading: step 0 is 70 °C (or more), each step 2 °C less, step 30 is 10 °C (or less).
inline constexpr int kMaxTemperatureStep = 30;
int TemperatureCelsius(int step);

}  // namespace k7310
