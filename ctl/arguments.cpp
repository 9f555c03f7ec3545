/*
 * Turns the words of a `set` command into a checked SetChange, applies it to the backend, and
 * renders model values as text for the control tool. ParseSetChange validates the word count, the
 * channel, and each value against its range, writing a usage line or reason into `error` on
 * failure. ApplySetChange hands the change to the matching backend setter. HeldSetting and
 * ChannelValues read the model back in the same units the parser accepts. The file-local helpers
 * format dB, delay and volume for these texts.
 */
#include "ctl/arguments.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

#include "ctl/unit_json.h"
#include "protocol/quantities.h"
#include "protocol/value_tables.h"
#include "backend/device_backend.h"
#include "presets/backend/group_actions.h"
#include "protocol/model.h"
#include "protocol/quantities.h"

namespace k7310 {
namespace {

// toInt fails on anything but an integer; both bounds are inclusive.
std::optional<int> Number(const QString& text, int lo, int hi) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < lo || v > hi) return std::nullopt;
  return v;
}

// The comparison ignores case; any other word gives nullopt.
std::optional<bool> OnOff(const QString& text, const char* on, const char* off) {
  const QString t = text.toLower();
  if (t == QLatin1String(on)) return true;
  if (t == QLatin1String(off)) return false;
  return std::nullopt;
}

// A dB value with one decimal and its sign; zero without one ("+5.0", "-3.4", "0.0").
QString DbText(double db) {
  const QString text = QString::asprintf("%+.1f", db);
  // "%+.1f" prints a small negative such as -0.04 as "-0.0", and both signed zeros become "0.0".
  return text == QLatin1String("+0.0") || text == QLatin1String("-0.0") ? QStringLiteral("0.0") : text;
}

QString DelayText(int steps) {
  return QStringLiteral("%1 steps (%2 ms)").arg(steps).arg(DelayStepsToMs(steps), 0, 'f', 3);
}

QString VolumeText(int position) {
  return position == 0 ? QStringLiteral("0 (muted)")
                       : QStringLiteral("%1 (%2 dB)").arg(position).arg(DbText(MasterVolumeTenths(position) / 10.0));
}

QString GainText(int index) {
  const int last = static_cast<int>(kChannelGainCount) - 1;
  // The index is clamped into the table, so a stray model value still prints a dB.
  return DbText(ChannelGainTable[static_cast<std::size_t>(std::clamp(index, 0, last))]);
}
QString OnOffText(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }
QString PolarityText(int inverted) { return inverted ? QStringLiteral("inverted") : QStringLiteral("normal"); }

// The order follows LimiterField, which HeldSetting casts into an index here.
const char* const kLimiterFieldNames[] = {"threshold", "attack", "release"};

// Delay as steps ("120") or milliseconds ("2.5ms"): the nearest step of the delay's scale.
std::optional<int> DelaySteps(const QString& text) {
  // Without an "ms" suffix, the text must be a whole number of steps from 0 to kMaxDelaySteps.
  if (!text.endsWith(QLatin1String("ms"), Qt::CaseInsensitive)) return Number(text, 0, kMaxDelaySteps);
  bool ok = false;
  const double ms = text.chopped(2).toDouble(&ok);
  // The tool refuses a value off the scale rather than clamp it.
  if (!ok || ms < 0 || ms > DelayStepsToMs(kMaxDelaySteps) + 1e-9) return std::nullopt;
  return DelayStepsOfMs(ms).value;
}

}  // namespace

std::optional<int> ParseGroupItem(const QString& text) {
  // Numbers 1..kGroupItems map to 0-based items; otherwise the names are matched ignoring case.
  if (const auto n = Number(text, 1, kGroupItems)) return *n - 1;
  const QString t = text.toLower();
  for (int item = 0; item < kGroupItems; ++item)
    if (t == GroupItemName(item).toLower()) return item;
  return std::nullopt;
}

QString GroupItemName(int item) {
  // The name carries the 0-based item, so typing "3" selects item 2, named "Usr2", and item 5 is
  // named "Pre5".
  return (item < 4 ? QStringLiteral("Usr") : QStringLiteral("Pre")) + QString::number(item);
}

std::optional<int> ParseChannel(const QString& text, bool mainAllowed) {
  const QString t = text.toLower();
  if (t == QLatin1String("high")) return kHigh;
  if (t == QLatin1String("mid")) return kMid;
  if (t == QLatin1String("low")) return kLow;
  // "main" is accepted only where the field exists for the main channel.
  if (t == QLatin1String("main") && mainAllowed) return kMain;
  return std::nullopt;
}

std::optional<SetChange> ParseSetChange(const QStringList& w, QString& error) {
  SetChange c;
  const QString what = w.value(0).toLower();
  // The count includes the kind word, so "set gain high -3" arrives as three words.
  const auto need = [&](int count, const char* syntax) {
    if (w.size() == count) return true;
    error = QStringLiteral("usage: set %1").arg(QLatin1String(syntax));
    return false;
  };
  // w[1] is read only after need has confirmed the word count.
  const auto channel = [&](bool mainAllowed) {
    const auto ch = ParseChannel(w[1], mainAllowed);
    if (!ch) error = mainAllowed ? QStringLiteral("the channel is high, mid, low or main")
                                 : QStringLiteral("the output is high, mid or low");
    else c.channel = *ch;
    return ch.has_value();
  };
  // Sets the message and yields nullopt, so each refusal is one return statement.
  const auto bad = [&](const QString& why) {
    error = why;
    return std::nullopt;
  };
  if (what == QLatin1String("gain")) {
    if (!need(3, "gain high|mid|low DB") || !channel(false)) return std::nullopt;
    bool ok = false;
    c.kind = SetChange::Gain;
    c.db = w[2].toDouble(&ok);
    if (!ok || !std::isfinite(c.db)) return bad(QStringLiteral("the gain is a number of dB, e.g. -3.5"));
    const DbRange range = OutGainRangeDb(c.channel);
    // Outside the range given by OutGainRangeDb, allowing 1e-9 at both ends, the value is refused
    // rather than clamped.
    if (c.db < range.low - 1e-9 || c.db > range.high + 1e-9)
      return bad(QStringLiteral("the gain of %1 is %2..%3 dB").arg(w[1].toLower(), DbText(range.low),
                                                                    DbText(range.high)));
    return c;
  }
  if (what == QLatin1String("mute")) {
    if (!need(3, "mute high|mid|low on|off") || !channel(false)) return std::nullopt;
    const auto on = OnOff(w[2], "on", "off");
    if (!on) return bad(QStringLiteral("mute takes on or off"));
    c.kind = SetChange::Mute;
    // 1 means muted; ApplySetChange turns it into SetOutOn(channel, false).
    c.value = *on;
    return c;
  }
  if (what == QLatin1String("polarity")) {
    if (!need(3, "polarity high|mid|low|main normal|inverted") || !channel(true)) return std::nullopt;
    const auto inv = OnOff(w[2], "inverted", "normal");
    if (!inv) return bad(QStringLiteral("polarity takes normal or inverted"));
    c.kind = SetChange::Polarity;
    c.value = *inv;
    return c;
  }
  if (what == QLatin1String("volume")) {
    if (!need(2, "volume 0..301")) return std::nullopt;
    const auto v = Number(w[1], 0, kMaxMasterVolume);
    if (!v) return bad(QStringLiteral("the volume is a position 0..%1").arg(kMaxMasterVolume));
    c.kind = SetChange::Volume;
    // The volume belongs to the main channel, which HeldSetting uses for its name.
    c.channel = kMain;
    c.value = *v;
    return c;
  }
  if (what == QLatin1String("delay")) {
    if (!need(3, "delay high|mid|low|main STEPS|MSms") || !channel(true)) return std::nullopt;
    const auto s = DelaySteps(w[2]);
    if (!s)
      return bad(QStringLiteral("the delay is 0..%1 steps, or 0..%2 ms written such as 2.5ms")
                     .arg(kMaxDelaySteps)
                     .arg(DelayStepsToMs(kMaxDelaySteps), 0, 'f', 3));
    c.kind = SetChange::Delay;
    c.value = *s;
    return c;
  }
  if (what == QLatin1String("limiter")) {
    if (!need(4, "limiter high|mid|low threshold|attack|release ITEM") || !channel(false)) return std::nullopt;
    const QString f = w[2].toLower();
    if (f == QLatin1String("threshold")) c.field = LimiterField::Threshold;
    else if (f == QLatin1String("attack")) c.field = LimiterField::Attack;
    else if (f == QLatin1String("release")) c.field = LimiterField::Release;
    else return bad(QStringLiteral("the limiter's field is threshold, attack or release"));
    // Each field's item count comes from kLimiterItems, so the accepted range differs by field.
    const int items = kLimiterItems[static_cast<int>(c.field)];
    const auto v = Number(w[3], 0, items - 1);
    if (!v) return bad(QStringLiteral("the limiter's %1 is an item 0..%2").arg(f).arg(items - 1));
    c.kind = SetChange::Limiter;
    c.value = *v;
    return c;
  }
  if (what == QLatin1String("btl")) {
    if (!need(2, "btl 0..3")) return std::nullopt;
    const auto v = Number(w[1], 0, kMaxBtlMode);
    if (!v) return bad(QStringLiteral("the BTL mode is 0..%1").arg(kMaxBtlMode));
    c.kind = SetChange::Btl;
    c.value = *v;
    return c;
  }
  if (what == QLatin1String("recoup")) {
    if (!need(2, "recoup on|off")) return std::nullopt;
    const auto on = OnOff(w[1], "on", "off");
    if (!on) return bad(QStringLiteral("recoup takes on or off"));
    c.kind = SetChange::Recoup;
    c.value = *on;
    return c;
  }
  return bad(QStringLiteral("set takes gain, mute, polarity, volume, delay, limiter, btl or recoup"));
}

VerbResult ApplySetChange(DeviceBackend& b, const SetChange& c) {
  switch (c.kind) {
    case SetChange::Gain: return b.SetOutGainDb(c.channel, c.db);
    case SetChange::Mute: return b.SetOutOn(c.channel, c.value == 0);
    case SetChange::Polarity: return b.SetPolarity(c.channel, c.value != 0);
    case SetChange::Volume: return b.SetMasterVolume(c.value);
    case SetChange::Delay: return b.SetDelay(c.channel, c.value);
    case SetChange::Limiter: return b.SetLimiter(c.channel, c.field, c.value);
    case SetChange::Btl: return b.SetBtlMode(c.value);
    case SetChange::Recoup: return b.SetRecoup(c.value != 0);
  }
  // Reached only for a kind outside the enum.
  return VerbResult::Refused;
}

QString HeldSetting(const DeviceBackend& b, const SetChange& c) {
  const ParameterModel& m = b.Model();
  // ch is clamped to any channel; out is capped further at the last output, so main never indexes
  // past the output-only arrays.
  const auto ch = static_cast<std::size_t>(std::clamp(c.channel, 0, kChannelCount - 1));
  const auto out = std::min<std::size_t>(ch, kOutputCount - 1);
  const QLatin1String name(ChannelKey(c.channel));
  switch (c.kind) {
    case SetChange::Gain: return QStringLiteral("gain %1 %2 dB").arg(name, GainText(m.OutGainIndex[out]));
    // OutOn 0 means muted, so "on" is printed for an output that is off.
    case SetChange::Mute: return QStringLiteral("mute %1 %2").arg(name, OnOffText(m.OutOn[out] == 0));
    case SetChange::Polarity: return QStringLiteral("polarity %1 %2").arg(name, PolarityText(m.OutPolarity[ch]));
    case SetChange::Volume: return QStringLiteral("volume %1").arg(VolumeText(m.MasterVolume));
    case SetChange::Delay: return QStringLiteral("delay %1 %2").arg(name, DelayText(m.OutDelay[ch]));
    case SetChange::Limiter: {
      // The field is clamped to 0..2 before it indexes the name table and the items.
      const int f = std::clamp(static_cast<int>(c.field), 0, 2);
      const std::array<int, 3> items = {m.LimThreshold[out], m.LimAttack[out], m.LimRelease[out]};
      return QStringLiteral("limiter %1 %2 %3")
          .arg(name, QLatin1String(kLimiterFieldNames[f]))
          .arg(items[static_cast<std::size_t>(f)]);
    }
    case SetChange::Btl: return QStringLiteral("btl %1").arg(m.BtlMode);
    case SetChange::Recoup: return QStringLiteral("recoup %1").arg(OnOffText(m.Recoup != 0));
  }
  return {};
}

QString ChannelValues(const DeviceBackend& b, int channel) {
  const ParameterModel& m = b.Model();
  const auto ch = static_cast<std::size_t>(std::clamp(channel, 0, kChannelCount - 1));
  // The name is padded to 4 characters, so the values of "mid" and "main" line up in columns.
  const QString name = QString::fromLatin1(ChannelKey(static_cast<int>(ch))).leftJustified(4);
  // The main channel has no gain, mute or limiter, so its line shows volume, polarity and delay
  // only.
  if (channel == kMain)
    return QStringLiteral("%1  volume %2  polarity %3  delay %4")
        .arg(name, VolumeText(m.MasterVolume), PolarityText(m.OutPolarity[ch]), DelayText(m.OutDelay[ch]));
  return QStringLiteral("%1  gain %2 dB  mute %3  polarity %4  delay %5  limiter threshold %6 attack %7 release %8")
      .arg(name, GainText(m.OutGainIndex[ch]), OnOffText(m.OutOn[ch] == 0), PolarityText(m.OutPolarity[ch]),
           DelayText(m.OutDelay[ch]))
      .arg(m.LimThreshold[ch])
      .arg(m.LimAttack[ch])
      .arg(m.LimRelease[ch]);
}

}  // namespace k7310
