#include "ctl/arguments.h"

#include <QStringList>

#include <cmath>

#include "eq/scales.h"
#include "link/device_backend.h"
#include "presets/backend/group_actions.h"
#include "protocol/model.h"

namespace k7310 {
namespace {

std::optional<int> Number(const QString& text, int lo, int hi) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<bool> OnOff(const QString& text, const char* on, const char* off) {
  const QString t = text.toLower();
  if (t == QLatin1String(on)) return true;
  if (t == QLatin1String(off)) return false;
  return std::nullopt;
}

// Delay as steps ("120") or milliseconds ("2.5ms"): the nearest step of the delay's scale.
std::optional<int> DelaySteps(const QString& text) {
  if (!text.endsWith(QLatin1String("ms"), Qt::CaseInsensitive)) return Number(text, 0, kMaxDelaySteps);
  bool ok = false;
  const double ms = text.chopped(2).toDouble(&ok);
  if (!ok || ms < 0 || ms > DelayStepsToMs(kMaxDelaySteps) + 1e-9) return std::nullopt;
  int best = 0;
  for (int s = 1; s <= kMaxDelaySteps; ++s)
    if (std::abs(DelayStepsToMs(s) - ms) < std::abs(DelayStepsToMs(best) - ms)) best = s;
  return best;
}

}  // namespace

std::optional<int> ParseGroupItem(const QString& text) {
  if (const auto n = Number(text, 1, kGroupItems)) return *n - 1;
  const QString t = text.toLower();
  for (int item = 0; item < kGroupItems; ++item)
    if (t == GroupItemName(item).toLower()) return item;
  return std::nullopt;
}

QString GroupItemName(int item) {
  return (item < 4 ? QStringLiteral("Usr") : QStringLiteral("Pre")) + QString::number(item);
}

std::optional<int> ParseChannel(const QString& text, bool mainAllowed) {
  const QString t = text.toLower();
  if (t == QLatin1String("high")) return kHigh;
  if (t == QLatin1String("mid")) return kMid;
  if (t == QLatin1String("low")) return kLow;
  if (t == QLatin1String("main") && mainAllowed) return kMain;
  return std::nullopt;
}

std::optional<SetChange> ParseSetChange(const QStringList& w, QString& error) {
  SetChange c;
  const QString what = w.value(0).toLower();
  const auto need = [&](int count, const char* syntax) {
    if (w.size() == count) return true;
    error = QStringLiteral("usage: set %1").arg(QLatin1String(syntax));
    return false;
  };
  const auto channel = [&](bool mainAllowed) {
    const auto ch = ParseChannel(w[1], mainAllowed);
    if (!ch) error = mainAllowed ? QStringLiteral("the channel is high, mid, low or main")
                                 : QStringLiteral("the output is high, mid or low");
    else c.channel = *ch;
    return ch.has_value();
  };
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
    return c;
  }
  if (what == QLatin1String("mute")) {
    if (!need(3, "mute high|mid|low on|off") || !channel(false)) return std::nullopt;
    const auto on = OnOff(w[2], "on", "off");
    if (!on) return bad(QStringLiteral("mute takes on or off"));
    c.kind = SetChange::Mute;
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
    if (!v) return bad(QStringLiteral("the volume is a position 0..301"));
    c.kind = SetChange::Volume;
    c.channel = kMain;
    c.value = *v;
    return c;
  }
  if (what == QLatin1String("delay")) {
    if (!need(3, "delay high|mid|low|main STEPS|MSms") || !channel(true)) return std::nullopt;
    const auto s = DelaySteps(w[2]);
    if (!s) return bad(QStringLiteral("the delay is 0..412 steps, or milliseconds such as 2.5ms"));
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
    if (!v) return bad(QStringLiteral("the BTL mode is 0..3"));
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
  return VerbResult::Refused;
}

}  // namespace k7310
