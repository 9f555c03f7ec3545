// The types of the device API: what a verb answers, what it changed, and the fields it names. The window, a
// command-line tool and the tests share them.
#pragma once

#include "protocol/quantities.h"

namespace k7310 {

// What a verb did.
enum class VerbResult {
  Queued,       // the model changed and the change's frame is queued for the unit
  Stored,       // the model changed; nothing is sent (no link open, or the change waits for a confirmation)
  Refused,      // a value the control cannot take: nothing changed
  NoLink,       // it needs an open link
  LinkUp,       // it needs the link closed
  UsbLink,      // not over USB
  InBroadcast,  // kept in the model only: in broadcast mode it would reach every unit
  NotReady,     // kept in the model only: the unit has not answered what the change needs yet
  Busy,         // a long action holds the link
};

const char* VerbResultName(VerbResult result);
constexpr bool Accepted(VerbResult r) {
  return r == VerbResult::Queued || r == VerbResult::Stored || r == VerbResult::InBroadcast ||
         r == VerbResult::NotReady;
}

// What a verb changed, for whoever shows it.
struct ModelChange {
  enum Kind {
    Output,     // gain, mute, polarity or delay of output `index` (its channel settings)
    Main,       // master volume, Main polarity and delay, recoup (the Main settings)
    Btl,        // the BTL mode (also in the Main settings; it changes the strip's layout)
    Limiter,    // limiter of output `index`
    EqBand,     // flat band `index`
    Crossover,  // crossover of channel `index`
    Device,     // the device settings (temperature threshold, ID)
    Address,    // the addressed unit, broadcast mode
  };
  Kind kind;
  int index = 0;
  bool operator==(const ModelChange&) const = default;
};

enum class LimiterField { Threshold, Attack, Release };
enum class EqField { Freq, Q, Gain };
enum class Filter { HighPass, LowPass };

// The lists of the limiter: threshold -19..0 dBu, seven attack and seven release times.
inline constexpr int kLimiterItems[] = {20, 7, 7};
inline constexpr int kFlatEqGainIndex = 120;  // 0.0 dB
inline constexpr int kMaxBtlMode = 3;

// The dB range of an output's gain: -20..+5 dB, Low -20..0 dB (the ends of the gain table the output takes). The
// gain verb clamps a value to it; a caller that refuses instead names the same range.
struct DbRange {
  double low, high;
};
DbRange OutGainRangeDb(int channel);

}  // namespace k7310
