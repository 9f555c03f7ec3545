// Value tables of the processor and the conversions between table indices,
// physical units and pixels of the response graph. Pure functions only.
#pragma once

#include <array>
#include <cstddef>

// The hex helpers, NearestIndex and the temperature table sit below, with the protocol that reads replies by them.
#include "protocol/hex_text.h"
#include "protocol/value_tables.h"

namespace k7310 {

inline constexpr std::size_t kFreqCount = 244;
inline constexpr std::size_t kEqGainCount = 181;
inline constexpr std::size_t kQCount = 180;
inline constexpr std::size_t kChannelGainCount = 251;

extern const std::array<double, kFreqCount> FreqTable;
extern const std::array<double, kEqGainCount> EqGainTable;
extern const std::array<double, kQCount> QTable;
extern const std::array<double, kChannelGainCount> ChannelGainTable;

inline constexpr double kDelayStepMs = 0.021;
inline constexpr double kSoundMsPerMetre = 2.9034;
inline constexpr double kFeetPerMetre = 3.281;

// Graph geometry of the EQ response image.
inline constexpr int GraphWidth = 720;
inline constexpr int GraphHeight = 249;
inline constexpr int GraphLeftInset = (GraphWidth - 46) * 9 / 100;   // 60
inline constexpr int GraphRightInset = (GraphWidth - 46) * 5 / 100;  // 33
inline constexpr int GraphSpan = GraphWidth - 46 - GraphLeftInset - GraphRightInset;  // 581

int FreqToGraphX(double hz);
double GraphXToFreq(int x);
int GraphXToFreqIndex(int x);
int DbToGraphY(double db);
int GraphYToGainIndex(int y);
double FaderPixelToDb(int y);

double DelayStepsToMs(int steps);
double DelayStepsToMetres(int steps);
double DelayStepsToFeet(int steps);

}  // namespace k7310
