#include "backend/handshake.h"

#include "backend/device_backend.h"
#include "protocol/catalogue.h"

namespace k7310 {

void ConnectHandshake::Run() {
  DeviceSession& s = Session();
  s.RxHex.clear();
  Transmit(QueryCurrentBlock(s.DeviceIndex));
  for (TimerId id : {TimerId::chcon, TimerId::chcon112, TimerId::chcon188}) SetTimer(id, true);
}

void ConnectHandshake::OnReply(const Reply& reply) {
  // Any block answers the block's watchdog (the backend has shown an applied one and asked its names).
  if (std::holds_alternative<rx::ActiveGroup>(reply)) SetTimer(TimerId::chcon112, false);
  if (!std::holds_alternative<rx::Names>(reply)) return;
  SetTimer(TimerId::chcon188, false);
  // The names have come: the scan and the poll run from now on.
  SetTimer(TimerId::sendTimer, true);
  SetTimer(TimerId::Timer1, true);
  if (Backend().State() == ConnectionState::Connecting) Backend().SetState(ConnectionState::Connected);
  Finish(Outcome::Done);
}

void ConnectHandshake::CleanUp() {
  // A handshake that ends any other way leaves no watchdog behind.
  if (Result() != Outcome::Done)
    for (TimerId id : {TimerId::chcon, TimerId::chcon112, TimerId::chcon188}) SetTimer(id, false);
}

}  // namespace k7310
