#include "ctl/tool.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace k7310 {
namespace {

// --- SIGINT and SIGTERM: a byte down a pipe, read on the event loop ----------------------------------------------
int interruptPipe[2] = {-1, -1};
void OnSignal(int) {
  const char b = 1;
  [[maybe_unused]] const auto n = ::write(interruptPipe[1], &b, 1);
}
// Without SA_RESTART (which std::signal sets): a system call blocked when the signal comes ends with EINTR instead of
// going back to waiting, so no wait outside the event loop outlasts a Ctrl-C or a SIGTERM.
void HandleSignal(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

Tool::Tool(const Options& o, const Output& out) : o_(o), out_(out) {
  // Without the pipe Ctrl-C could not end a command cleanly: refuse to start rather than run without it.
  if (::pipe(interruptPipe) != 0) {
    std::fprintf(stderr, "k7310ctl: cannot set up the interrupt handling: %s\n", std::strerror(errno));
    std::exit(1);
  }
  notifier_ = std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char b;
    [[maybe_unused]] const auto n = ::read(interruptPipe[0], &b, 1);
    interrupted_ = true;
    Wake();
  });
  HandleSignal(SIGINT, OnSignal);
  HandleSignal(SIGTERM, OnSignal);
  backend_.SetSerialLink(&serial_);
  connect(&backend_, &DeviceBackend::StateChanged, this, [this] { Wake(); });
  connect(&backend_, &DeviceBackend::Disconnected, this, [this] { Wake(); });
  connect(&backend_, &DeviceBackend::LinkEnded, this, [this](LinkEnd, bool) {
    linkEnded_ = true;
    Wake();
  });
  sinceSend_.start();
  connect(&backend_, &DeviceBackend::Sent, this, [this] {
    ++sent_;
    sinceSend_.restart();
    answeredSinceSend_ = false;
    Wake();
  });
  connect(&backend_, &DeviceBackend::StatusReceived, this, [this] {
    ++statuses_;
    answeredSinceSend_ = true;
    Wake();
  });
  connect(&backend_, &DeviceBackend::DeviceSettingsReceived, this, [this] {
    ++settings_;
    answeredSinceSend_ = true;
    Wake();
  });
  connect(&backend_, &DeviceBackend::SettingsAcknowledged, this, [this] {
    answeredSinceSend_ = true;
    Wake();
  });
  connect(&backend_, &DeviceBackend::StoreAcknowledged, this, [this] {
    ++storeAcks_;
    answeredSinceSend_ = true;
    Wake();
  });
  connect(&backend_.Runner(), &OperationRunner::OperationEnded, this, [this] { Wake(); });
}

Tool::~Tool() {
  backend_.Disconnect(true);
  backend_.SetSerialLink(nullptr);
  backend_.SetUsbLink(nullptr);
  HandleSignal(SIGINT, SIG_DFL);
  HandleSignal(SIGTERM, SIG_DFL);
  notifier_.reset();
  ::close(interruptPipe[0]);
  ::close(interruptPipe[1]);
}

}  // namespace k7310
