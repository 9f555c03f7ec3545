// The conversions between table indices, physical units and pixels of the response graph. Pure functions only.
#pragma once

#include <array>
#include <cstddef>

// The value tables, NearestIndex and the hex helpers sit below, with the protocol and the backend that use them.
#include "protocol/hex_text.h"
#include "protocol/quantities.h"
#include "protocol/value_tables.h"

namespace k7310 {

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

}  // namespace k7310
