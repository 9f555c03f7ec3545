// The connected unit as JSON with stable keys (docs/ctl.md). Minimal stand-in so that k7310ctl builds before the
// HTTP API's snapshot lands; the HTTP API's version replaces it.
#pragma once

#include <QJsonObject>
#include <QObject>

#include <optional>

#include "protocol/reply.h"

namespace k7310 {

class DeviceBackend;

// The status readings the backend does not keep (temperature step, attenuation), kept from its status replies.
class UnitReadings : public QObject {
  Q_OBJECT

 public:
  explicit UnitReadings(DeviceBackend& backend, QObject* parent = nullptr);
  const std::optional<StatusReply>& Status() const { return status_; }

 private:
  std::optional<StatusReply> status_;
};

QJsonObject UnitSnapshot(const DeviceBackend& backend, const UnitReadings& readings);

}  // namespace k7310
