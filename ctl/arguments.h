// The values k7310ctl reads from its command line, apart from the options themselves (QCommandLineParser reads
// those): a group of the window's list, an output, a setting of `set`. Each parser says why it refused a value. Also
// the settings as the tool shows them back, in the words `set` takes.
#pragma once

#include <QString>

#include <optional>

#include "backend/device_api.h"

namespace k7310 {

// The window's group list: item 0..7 shown as Usr0..Usr3, Pre4..Pre7. Accepted: "Usr2", "pre5" (the prefix must fit
// the item: Usr0..Usr3, Pre4..Pre7) or a number 1..8 (1 is Usr0, 8 is Pre7).
std::optional<int> ParseGroupItem(const QString& text);
QString GroupItemName(int item);  // "Usr0" .. "Pre7"

// A channel by name: high, mid, low (outputs 0..2) and, where `main` is allowed, main (3).
std::optional<int> ParseChannel(const QString& text, bool mainAllowed);

// One change of `set`: the verb to call and its values.
struct SetChange {
  enum Kind { Gain, Mute, Polarity, Volume, Delay, Limiter, Btl, Recoup } kind = Gain;
  int channel = 0;
  double db = 0;  // Gain
  int value = 0;  // Mute (1 muted), Polarity (1 inverted), Volume, Delay (steps), Limiter item, Btl, Recoup (1 on)
  LimiterField field = LimiterField::Threshold;
};
// The words after `set`, e.g. {"gain", "high", "-3.5"}, {"mute", "low", "on"}, {"delay", "main", "2.5ms"}. A value
// outside its control's range is refused with the range named (the verbs would clamp it silently).
std::optional<SetChange> ParseSetChange(const QStringList& words, QString& error);
VerbResult ApplySetChange(class DeviceBackend& backend, const SetChange& change);
// The setting a change names, as the backend now holds it (after the verb's snap to the nearest step): "gain high
// +5.0 dB", "delay main 119 steps (2.499 ms)", "volume 201 (-20.0 dB)", "limiter low attack 3".
QString HeldSetting(const DeviceBackend& backend, const SetChange& change);
// One channel's values for `status`: "high  gain -3.0 dB  mute off  polarity normal  delay 50 steps (1.050 ms)
// limiter threshold 0 attack 0 release 0"; Main: "main  volume ..  polarity ..  delay ..".
QString ChannelValues(const DeviceBackend& backend, int channel);

}  // namespace k7310
