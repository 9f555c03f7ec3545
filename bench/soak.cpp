// The backend's soak: connect, wait for the first status reply, disconnect, a thousand times, then poll for a while,
// against the simulated processor behind the simulated HID library (the unit answers within milliseconds, so the
// cycles are paced by the program's own timers: the poll's 500 ms). Prints resident memory and open descriptors
// after a warm-up and at the end of each phase: what grows with the cycles, and what the polling leaves behind. The
// figures are printed as each phase ends.
//   bench_soak [--cycles N] [--poll-minutes M]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "backend/device_backend.h"
#include "link/hidapi_platform.h"
#include "link/serial_link.h"
#include "link/usb_link.h"
#include "sim/hidapi/sim_usb_control.h"

namespace {

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE) / 1024;
}

int Descriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n - 1;  // the listing's own
}

// The simulator lives in this process and keeps every frame it took and every report it was written (for tests):
// forgotten now and then, so that the figures are the program's own.
void ForgetSimulatorLogs() {
  k7310::sim::usb::ClearWrittenReports();
  k7310::sim::usb::WithBus([](k7310::sim::Bus& bus) { bus.ClearLog(); });
}

template <typename Done>
bool WaitFor(Done done, int limitMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace k7310;
  QCoreApplication app(argc, argv);
  int cycles = 1000;
  int pollMinutes = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--cycles") == 0) cycles = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--poll-minutes") == 0) pollMinutes = std::atoi(argv[i + 1]);
  }
  sim::usb::Reset(1);
  sim::usb::Plug(true);
  SerialLink serial;
  HidapiPlatform platform;
  UsbLink usb(platform);
  DeviceBackend backend;
  backend.SetSerialLink(&serial);
  backend.SetUsbLink(&usb);
  backend.SetPortSource([] { return QStringList{}; });
  backend.Start();
  usb.Start();
  if (!WaitFor([&] { return backend.UsbInUse(); }, 20000)) {
    std::fprintf(stderr, "bench_soak: the simulated unit was not taken\n");
    return 1;
  }
  int statuses = 0;
  QObject::connect(&backend, &DeviceBackend::StatusReceived, [&] { ++statuses; });

  const auto cycle = [&] {
    const int before = statuses;
    if (backend.Connect() != VerbResult::Queued) return false;
    const bool polled = WaitFor([&] { return backend.State() == ConnectionState::Connected && statuses > before; },
                                20000);
    backend.Disconnect(true);
    ForgetSimulatorLogs();
    return polled;
  };
  constexpr int kWarmUp = 20;
  long rssWarm = 0;
  int fdWarm = 0;
  QElapsedTimer clock;
  clock.start();
  for (int n = 1; n <= cycles; ++n) {
    if (!cycle()) {
      std::fprintf(stderr, "bench_soak: cycle %d did not poll\n", n);
      return 1;
    }
    if (n == kWarmUp) {
      rssWarm = ResidentKiB();
      fdWarm = Descriptors();
    }
  }
  const long rssCycles = ResidentKiB();
  const int fdCycles = Descriptors();
  std::printf("cycles: %d connect/poll/disconnect cycles over USB in %.0f s; resident %ld KiB after %d, %ld KiB at "
              "the end (%+ld KiB); descriptors %d and %d\n",
              cycles, clock.elapsed() / 1000.0, rssWarm, kWarmUp, rssCycles, rssCycles - rssWarm, fdWarm, fdCycles);
  std::fflush(stdout);

  // Polling: one connection, the status poll every 500 ms.
  if (backend.Connect() != VerbResult::Queued ||
      !WaitFor([&] { return backend.State() == ConnectionState::Connected; }, 20000)) {
    std::fprintf(stderr, "bench_soak: no connection for the polling\n");
    return 1;
  }
  const int polls0 = statuses;
  ForgetSimulatorLogs();
  const long rssPoll0 = ResidentKiB();
  const int fdPoll0 = Descriptors();
  for (int m = 1; m <= pollMinutes; ++m) {
    QEventLoop minute;
    QTimer::singleShot(60000, &minute, &QEventLoop::quit);
    minute.exec();
    ForgetSimulatorLogs();
    if (backend.State() != ConnectionState::Connected) {
      std::fprintf(stderr, "bench_soak: the connection ended after %d minutes\n", m);
      return 1;
    }
  }
  std::printf("polling: %d minutes, %d status replies; resident %ld KiB at the start, %ld KiB at the end (%+ld KiB); "
              "descriptors %d and %d\n",
              pollMinutes, statuses - polls0, rssPoll0, ResidentKiB(), ResidentKiB() - rssPoll0, fdPoll0,
              Descriptors());
  backend.Disconnect(true);
  backend.SetUsbLink(nullptr);
  backend.SetSerialLink(nullptr);
  return 0;
}
