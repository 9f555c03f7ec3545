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
  if (std::holds_alternative<rx::Names>(reply)) Finish(Outcome::Done);
}

void ConnectHandshake::CleanUp() {
  // A handshake that ends any other way leaves no watchdog behind.
  if (Result() != Outcome::Done)
    for (TimerId id : {TimerId::chcon, TimerId::chcon112, TimerId::chcon188}) SetTimer(id, false);
}

}  // namespace k7310
