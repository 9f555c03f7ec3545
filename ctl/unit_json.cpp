#include "ctl/unit_json.h"

#include <QJsonArray>

#include "eq/scales.h"
#include "link/device_backend.h"
#include "protocol/value_tables.h"

namespace k7310 {
namespace {

const char* StateName(ConnectionState s) {
  switch (s) {
    case ConnectionState::Disconnected: return "disconnected";
    case ConnectionState::Connecting: return "connecting";
    case ConnectionState::Connected: return "connected";
    case ConnectionState::Broadcast: return "broadcast";
  }
  return "disconnected";
}

QString Name(const GroupNameBytes& bytes) {
  int n = 0;
  while (n < kGroupNameSize && bytes[static_cast<std::size_t>(n)] != 0) ++n;
  return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), n).trimmed();
}

}  // namespace

UnitReadings::UnitReadings(DeviceBackend& backend, QObject* parent) : QObject(parent) {
  connect(&backend, &DeviceBackend::StatusReceived, this, [this](const StatusReply& r) { status_ = r; });
}

QJsonObject UnitSnapshot(const DeviceBackend& backend, const UnitReadings& readings) {
  const ParameterModel& m = backend.Model();
  const DeviceSession& s = backend.Session();
  QJsonObject o;
  o[QStringLiteral("id")] = s.DeviceIndex + 1;
  o[QStringLiteral("port")] = backend.UsbInUse() ? QStringLiteral("usb") : backend.Ports().SelectedPath();
  o[QStringLiteral("link")] = backend.UsbInUse() ? QStringLiteral("usb") : QStringLiteral("serial");
  o[QStringLiteral("state")] = QString::fromLatin1(StateName(backend.State()));
  if (const auto& st = readings.Status()) {
    const int step = st->tempStep;
    const QString text = step <= 0 ? QStringLiteral(">=70 C")
                         : step >= static_cast<int>(kTemperatureCount) - 1
                             ? QStringLiteral("<=10 C")
                             : QStringLiteral("%1 C").arg(70 - 2 * step);
    o[QStringLiteral("temperature")] = QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("step"), step}};
    o[QStringLiteral("attenuationDb")] = st->attenuationDb;
  } else {
    o[QStringLiteral("temperature")] = QJsonValue::Null;
    o[QStringLiteral("attenuationDb")] = QJsonValue::Null;
  }
  o[QStringLiteral("settings")] = QJsonObject{{QStringLiteral("lastLoadedGroup"), m.LastLoadedGroup},
                                              {QStringLiteral("tempThreshold"), m.TempThreshold},
                                              {QStringLiteral("btlMode"), m.BtlMode},
                                              {QStringLiteral("recoup"), m.Recoup != 0}};
  const int last = m.LastLoadedGroup;
  o[QStringLiteral("activeGroupName")] =
      last >= 1 && last <= kGroupCount ? QJsonValue(Name(s.GroupName[static_cast<std::size_t>(last - 1)]))
                                       : QJsonValue(QJsonValue::Null);
  QJsonArray groups;
  for (int i = 0; i < 8; ++i) groups.append(Name(s.GroupName[static_cast<std::size_t>(i)]));
  o[QStringLiteral("groups")] = groups;
  QJsonObject outputs;
  const char* names[] = {"high", "mid", "low"};
  for (int c = 0; c < kOutputCount; ++c) {
    const auto i = static_cast<std::size_t>(c);
    outputs[QString::fromLatin1(names[c])] = QJsonObject{
        {QStringLiteral("gainDb"), ChannelGainTable[static_cast<std::size_t>(m.OutGainIndex[i])]},
        {QStringLiteral("muted"), m.OutOn[i] == 0},
        {QStringLiteral("polarityInverted"), m.OutPolarity[i] != 0},
        {QStringLiteral("delayMs"), DelayStepsToMs(m.OutDelay[i])},
        {QStringLiteral("limiter"), QJsonObject{{QStringLiteral("threshold"), m.LimThreshold[i]},
                                                {QStringLiteral("attack"), m.LimAttack[i]},
                                                {QStringLiteral("release"), m.LimRelease[i]}}}};
  }
  o[QStringLiteral("outputs")] = outputs;
  o[QStringLiteral("main")] = QJsonObject{{QStringLiteral("volume"), m.MasterVolume},
                                          {QStringLiteral("polarityInverted"), m.OutPolarity[kMain] != 0},
                                          {QStringLiteral("delayMs"), DelayStepsToMs(m.OutDelay[kMain])}};
  return o;
}

}  // namespace k7310
