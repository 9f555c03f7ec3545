// The connect handshake as an operation: the unit is asked for its active group and the three watchdogs are armed;
// the block disarms its watchdog (the backend shows it and asks the names, as for any block applied); when the group
// names have arrived the scan and the poll start, the connection is made and the handshake ends. A watchdog that
// fires ends the link (the backend's lost-link handling), which ends the handshake with LinkLost.
#pragma once

#include "backend/operation.h"

namespace k7310 {

class ConnectHandshake : public Operation {
  Q_OBJECT

 public:
  explicit ConnectHandshake(DeviceBackend& backend, QObject* parent = nullptr)
      : Operation(backend, "ConnectHandshake", parent) {}

 protected:
  void Run() override;
  void OnReply(const Reply& reply) override;
  void CleanUp() override;
};

}  // namespace k7310
