// The connected unit as the backend knows it, as JSON with stable keys: what the command-line tool prints with
// `-o json` and what the HTTP API serves. Everything comes from memory (the model, the session, the last status
// reading); nothing here sends a frame.
//
//   "id"               the addressed unit's ID (1..), null in broadcast mode
//   "port"             the serial port's path, "usb" over the HID link, null without a link
//   "link"             "serial" | "usb"
//   "state"            "disconnected" | "connecting" | "connected" | "broadcast"
//   "busy"             the name of the long action that holds the link, or null
//   "temperature"      {"step": 0..30, "celsius": 70 - 2 x step, "text": "52 °C" (">= 70 °C", "<= 10 °C" at the ends)},
//                      null until the first status reading of this link
//   "attenuationDb"    the unit's attenuation in dB, null until the first status reading
//   "settings"         {"lastLoadedGroup": 1..8 (0 unknown), "tempThreshold": item, "btlMode": 0..3, "recoup": bool}
//   "activeGroupName"  the name of the last loaded group, null when unknown
//   "groups"           the names of the 8 groups a recall offers (group 1 first), "" for a name not read yet
//   "outputs"          {"high"|"mid"|"low": {"gainDb", "muted", "polarityInverted", "delayMs", "delaySteps",
//                       "limiter": {"threshold", "attack", "release"} (items of the window's lists)}}
//   "main"             {"volume": 0..301, "volumeDb" (null at 0, muted), "polarityInverted", "delayMs", "delaySteps"}
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>
#include <string>

#include "presets/backend/group_name_text.h"
#include "protocol/reply.h"

namespace k7310 {

class DeviceBackend;
enum class ConnectionState;

// The names of the outputs in JSON and in the HTTP API's routes: "high", "mid", "low" (channel 0..2), "main" (3).
const char* ChannelKey(int channel);
// The channel of a name, or -1.
int ChannelOfKey(const QString& key);
const char* StateName(ConnectionState state);

// The status readings the backend passes on but does not keep (temperature step, attenuation): the last one of the
// open link. A link that ends forgets them.
class UnitReadings : public QObject {
  Q_OBJECT

 public:
  explicit UnitReadings(const DeviceBackend& backend, QObject* parent = nullptr);
  const std::optional<StatusReply>& Last() const { return last_; }

 signals:
  // A reading that differs from the last one (or the first one of a link, or the readings forgotten).
  void Changed();

 private:
  std::optional<StatusReply> last_;
};

// The group names as text: 8-bit text in the code page the tool was given (presets/backend/group_name_text.h);
// without one, windows-1252 (the English edition's).
QJsonObject UnitSnapshot(const DeviceBackend& backend, const UnitReadings& readings,
                         const std::string& codePage = kDefaultGroupNameCodePage);
// The parts of the snapshot, for the change stream.
QJsonObject OutputJson(const DeviceBackend& backend, int channel);  // channel 0..2
QJsonObject MainJson(const DeviceBackend& backend);
QJsonObject SettingsJson(const DeviceBackend& backend);
QJsonObject ReadingsJson(const UnitReadings& readings);  // {"temperature", "attenuationDb"}
QJsonObject GroupsJson(const DeviceBackend& backend, const std::string& codePage = kDefaultGroupNameCodePage);
// {"groups", "activeGroupName"}

}  // namespace k7310
