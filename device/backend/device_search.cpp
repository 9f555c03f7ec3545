#include "device/backend/device_search.h"

#include "backend/device_backend.h"
#include "protocol/catalogue.h"

#include <algorithm>

namespace k7310 {

DeviceSearch::Plan DeviceSearch::StartupSweep() {
  return {kStartupSweepLastIndex, 500, false, false,
          [](int i, int j, int p) { return StartupSweepProgress(i, j, p); }};
}

DeviceSearch::Plan DeviceSearch::FullSearch() {
  return {kFullSearchLastIndex, 100, true, true, [](int i, int j, int p) { return FullSearchProgress(i, j, p); }};
}

DeviceSearch::DeviceSearch(DeviceBackend& backend, SearchHits& hits, const Plan& plan, QObject* parent)
    : Operation(backend, "DeviceSearch", parent), hits_(hits), plan_(plan) {}

bool DeviceSearch::Start() { return StartOnRunner(); }

void DeviceSearch::Run() {
  if (skip_) {
    Finish(Outcome::Cancelled, QStringLiteral("nothing to search"));
    return;
  }
  SetSearchRunning(true);
  if (plan_.clearAll)
    hits_.ClearAll();
  else
    hits_.ClearStartupArea();
  // The ports as the list shows them when the search starts.
  const PortList& ports = Ports();
  numbers_.assign(ports.PortNumbers().begin(),
                  ports.PortNumbers().begin() + std::min<std::size_t>(static_cast<std::size_t>(ports.Count()),
                                                                      ports.PortNumbers().size()));
  port_ = 0;
  NextPort();
}

void DeviceSearch::OnReply(const Reply& reply) {
  // Every status reply during the search answers the index probed last, whatever unit it names.
  if (std::holds_alternative<rx::Status>(reply)) hits_.Mark(Ports().PortNumber, ProbedIndex_);
}

void DeviceSearch::OnLinkLost() {}

void DeviceSearch::NextPort() {
  const int ports = static_cast<int>(numbers_.size());
  if (Cancelled() || port_ >= ports) {
    Finish(Cancelled() ? Outcome::Cancelled : Outcome::Done);
    return;
  }
  Ports().PortNumber = numbers_[static_cast<std::size_t>(ports - 1 - port_)];
  if (Backend().LinkOpen()) {
    CloseSerialPort();
    After(100, [this] { OpenPort(); });
    return;
  }
  OpenPort();
}

void DeviceSearch::OpenPort() {
  if (!OpenSerialPort()) {  // a port that cannot be opened is skipped
    ++port_;
    NextPort();
    return;
  }
  index_ = 0;
  NextProbe();
}

void DeviceSearch::NextProbe() {
  if (Cancelled()) {  // stops after the probe that was sent last
    PortDone();
    return;
  }
  After(plan_.waitMs, [this] { Probe(); });
}

void DeviceSearch::Probe() {
  // An answer to the last probe that has arrived is handled now, while it is still the probe last sent: under
  // load the wait's end can come before the notice of what arrived during it.
  TakeArrived();
  Session().RxHex.clear();
  const bool sent = Transmit(QueryStatus(static_cast<std::uint8_t>(index_)));
  ProbedIndex_ = index_;
  ReportProgress(plan_.progress(port_, index_, static_cast<int>(numbers_.size())));
  if (!sent && plan_.stopOnSendError) {
    Finish(Outcome::Failed, QStringLiteral("the port refused a probe"));
    return;
  }
  ++index_;
  if (index_ <= plan_.lastIndex) {
    NextProbe();
  } else if (Cancelled()) {
    PortDone();
  } else {
    // The answer to the last probe of a port arrives within the same wait as every other answer.
    After(plan_.waitMs, [this] { PortDone(); });
  }
}

void DeviceSearch::PortDone() {
  TakeArrived();  // the answer to the port's last probe, before the port closes
  ++port_;
  NextPort();
}

void DeviceSearch::CleanUp() {
  if (skip_) return;
  Ports().PortNumber = kPortNone;
  if (Backend().LinkOpen()) CloseSerialPort();
  SetSearchRunning(false);
}

StartupSweep::StartupSweep(DeviceBackend& backend, SearchHits& hits, QObject* parent)
    : DeviceSearch(backend, hits, DeviceSearch::StartupSweep(), parent),
      Timer124("Timer124", kTimer124Ms, TimeSource()) {
  Timer124.OnTimer([this] {
    Timer124.SetEnabled(false);
    skipped_ = skipWhen_ && skipWhen_();
    skip_ = skipped_;
    Start();
  });
}

void StartupSweep::Arm(std::function<bool()> skip) {
  skipWhen_ = std::move(skip);
  Timer124.SetEnabled(true);
}

}  // namespace k7310
