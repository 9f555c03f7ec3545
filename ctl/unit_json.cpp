/*
 * Builds one JSON object for the connected unit from what the backend holds in memory: model,
 * session, port list, operation runner, and the last status reply that UnitReadings caught.
 * UnitSnapshot puts the top-level fields together from the same part builders that callers can use
 * alone (readings, settings, groups, each output, main). UnitReadings only learns from the
 * backend's signals, so it must exist before the link's status replies arrive, or the readings
 * stay null.
 */
#include "ctl/unit_json.h"

#include <QByteArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "protocol/quantities.h"
#include "protocol/value_tables.h"
#include "backend/device_backend.h"
#include "link/port_keys.h"
#include "presets/backend/group_actions.h"
#include "presets/backend/group_name_text.h"
#include "protocol/model.h"
#include "protocol/value_tables.h"
#include "protocol/quantities.h"

namespace k7310 {
namespace {

std::size_t U(int i) { return static_cast<std::size_t>(i); }

// The order of this array is the channel mapping: ChannelKey reads it by index, and ChannelOfKey
// searches it back.
constexpr const char* kChannelKeys[kChannelCount] = {"high", "mid", "low", "main"};

// Delay and volume as the window shows them: milliseconds to three places, volume in exact tenths of a dB.
double Rounded(double v, double unit) { return std::round(v / unit) * unit; }

// The step is clamped into the table's range, so an out-of-range reply byte still gives a valid
// lookup. The two end steps get ">= " or "<= " because the scale stops there. For example, a step
// past the last one is reported as the last step, with "<= ".
QJsonValue TemperatureJson(const std::optional<StatusReply>& r) {
  if (!r) return QJsonValue::Null;
  const int step = std::clamp(r->tempStep, 0, static_cast<int>(kTemperatureCount) - 1);
  const int celsius = TemperatureCelsius(step);
  QString text = QString::number(celsius) + QStringLiteral(" °C");
  if (step == 0) text.prepend(QStringLiteral(">= "));
  if (step == static_cast<int>(kTemperatureCount) - 1) text.prepend(QStringLiteral("<= "));
  return QJsonObject{{"step", step}, {"celsius", celsius}, {"text", text}};
}

}  // namespace

// Out of range gives "" rather than reading past the array.
const char* ChannelKey(int channel) {
  return channel >= 0 && channel < kChannelCount ? kChannelKeys[U(channel)] : "";
}

// The match is exact and case-sensitive.
int ChannelOfKey(const QString& key) {
  for (int c = 0; c < kChannelCount; ++c)
    if (key == QLatin1String(kChannelKeys[U(c)])) return c;
  return -1;
}

const char* StateName(ConnectionState state) {
  switch (state) {
    case ConnectionState::Disconnected: return "disconnected";
    case ConnectionState::Connecting: return "connecting";
    case ConnectionState::Connected: return "connected";
    case ConnectionState::Broadcast: return "broadcast";
  }
  // Reached only for a value outside the listed enumerators.
  return "";
}

// Every reply is stored, but Changed fires only for the first reply or when tempStep or
// attenuation differ, so other reply fields change silently.
UnitReadings::UnitReadings(const DeviceBackend& backend, QObject* parent) : QObject(parent) {
  connect(&backend, &DeviceBackend::StatusReceived, this, [this](const StatusReply& r) {
    const bool same = last_ && last_->tempStep == r.tempStep && last_->attenuationDb == r.attenuationDb;
    last_ = r;
    if (!same) emit Changed();
  });
  // A second Disconnected with nothing stored does not emit again.
  connect(&backend, &DeviceBackend::Disconnected, this, [this] {
    if (!last_) return;
    last_.reset();
    emit Changed();
  });
}

QJsonObject OutputJson(const DeviceBackend& backend, int channel) {
  const ParameterModel& m = backend.Model();
  // An out-of-range channel reports the nearest output, and the gain index is clamped into
  // ChannelGainTable. Neither can index past an array.
  const auto c = U(std::clamp(channel, 0, kOutputCount - 1));
  const int gain = std::clamp(m.OutGainIndex[c], 0, static_cast<int>(kChannelGainCount) - 1);
  // Rounded(v, 0.001) keeps three places: 1.23456 ms gives round(1234.56) = 1235, times 0.001,
  // which is 1.235.
  return QJsonObject{
      {"gainDb", ChannelGainTable[U(gain)]},
      {"muted", m.OutOn[c] == 0},
      {"polarityInverted", m.OutPolarity[c] != 0},
      {"delayMs", Rounded(DelayStepsToMs(m.OutDelay[c]), 0.001)},
      {"delaySteps", m.OutDelay[c]},
      {"limiter", QJsonObject{{"threshold", m.LimThreshold[c]}, {"attack", m.LimAttack[c]}, {"release", m.LimRelease[c]}}},
  };
}

QJsonObject MainJson(const DeviceBackend& backend) {
  const ParameterModel& m = backend.Model();
  const auto main = U(kMain);
  const std::optional<double> volumeDb = MasterVolumeDb(m.MasterVolume);  // muted at position 0
  // An empty optional, as at position 0, becomes JSON null rather than a number.
  const QJsonValue db = volumeDb ? QJsonValue(*volumeDb) : QJsonValue(QJsonValue::Null);
  return QJsonObject{
      {"volume", m.MasterVolume},
      {"volumeDb", db},
      {"polarityInverted", m.OutPolarity[main] != 0},
      {"delayMs", Rounded(DelayStepsToMs(m.OutDelay[main]), 0.001)},
      {"delaySteps", m.OutDelay[main]},
  };
}

QJsonObject SettingsJson(const DeviceBackend& backend) {
  const ParameterModel& m = backend.Model();
  return QJsonObject{
      {"lastLoadedGroup", m.LastLoadedGroup},
      {"tempThreshold", m.TempThreshold},
      {"btlMode", m.BtlMode},
      {"recoup", m.Recoup != 0},
  };
}

QJsonObject ReadingsJson(const UnitReadings& readings) {
  const auto& r = readings.Last();
  return QJsonObject{
      {"temperature", TemperatureJson(r)},
      {"attenuationDb", r ? QJsonValue(r->attenuationDb) : QJsonValue(QJsonValue::Null)},
  };
}

QJsonObject GroupsJson(const DeviceBackend& backend, const std::string& codePage) {
  const GroupNames& names = backend.Session().GroupName;
  QJsonArray groups;
  for (int k = 0; k < kGroupItems; ++k) groups.append(DecodeGroupName(names[U(k)], codePage));
  // The last loaded group is named by its number, 1..8 (the settings reply's byte).
  const int last = backend.Model().LastLoadedGroup;
  // A LastLoadedGroup of 3 picks groups[2]. Zero or any value above kGroupItems gives null.
  const QJsonValue active = last >= 1 && last <= kGroupItems ? groups[last - 1] : QJsonValue(QJsonValue::Null);
  return QJsonObject{{"groups", groups}, {"activeGroupName", active}};
}

QJsonObject UnitSnapshot(const DeviceBackend& backend, const UnitReadings& readings, const std::string& codePage) {
  const ConnectionState state = backend.State();
  QJsonObject unit;
  // IDs count from 1, so device index 0 is reported as ID 1.
  unit["id"] = state == ConnectionState::Broadcast ? QJsonValue(QJsonValue::Null)
                                                   : QJsonValue(backend.Session().DeviceIndex + 1);
  const int port = backend.Ports().PortNumber;
  // USB is checked first, so the serial port number is ignored while the HID link is in use. The
  // sentinel port numbers have no path, so they report null.
  if (backend.UsbInUse())
    unit["port"] = QStringLiteral("usb");
  else if (port == kPortNone || port == kPortNotFound || port == kPortHid)
    unit["port"] = QJsonValue::Null;
  else
    unit["port"] = backend.Ports().PathOf(port);
  unit["link"] = backend.UsbInUse() ? QStringLiteral("usb") : QStringLiteral("serial");
  unit["state"] = QString::fromLatin1(StateName(state));
  const Operation* op = backend.Runner().Current();
  unit["busy"] = op ? QJsonValue(QString::fromLatin1(op->Name())) : QJsonValue(QJsonValue::Null);
  const QJsonObject readingsJson = ReadingsJson(readings);
  // The reading keys go flat into the top level rather than under their own key, and the group
  // keys below do the same.
  for (auto it = readingsJson.begin(); it != readingsJson.end(); ++it) unit[it.key()] = it.value();
  unit["settings"] = SettingsJson(backend);
  const QJsonObject groups = GroupsJson(backend, codePage);
  unit["activeGroupName"] = groups["activeGroupName"];
  unit["groups"] = groups["groups"];
  QJsonObject outputs;
  for (int c = 0; c < kOutputCount; ++c) outputs[QLatin1String(ChannelKey(c))] = OutputJson(backend, c);
  unit["outputs"] = outputs;
  unit["main"] = MainJson(backend);
  return unit;
}

}  // namespace k7310
