// The backend's writable parts for tests that set a scene up directly (a routing flag, a port source, a frame sent
// outside the scheduler). It is an operation, the one kind of part the backend lets write its session; it never
// runs.
#pragma once

#include "backend/device_backend.h"
#include "backend/operation.h"

namespace k7310::test {

class BackendProbe : public Operation {
 public:
  explicit BackendProbe(DeviceBackend& backend) : Operation(backend, "TestProbe") {}
  using Operation::CloseSerialPort;
  using Operation::OpenSerialPort;
  using Operation::Ports;
  using Operation::QueueCommand;
  using Operation::Session;
  using Operation::SetSearchRunning;
  using Operation::SetTimer;
  using Operation::Transmit;
  using Operation::TransmitBlockBody;

 protected:
  void Run() override {}
};

}  // namespace k7310::test

namespace k7310::test {

// The session, writable, for setting a scene up.
inline DeviceSession& WritableSession(DeviceBackend& backend) { return BackendProbe(backend).Session(); }

}  // namespace k7310::test
