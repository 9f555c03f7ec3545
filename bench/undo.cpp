// bench_undo: an undo of an EQ change reaches the wire in the same time as the edit itself. A headless backend on the
// event loop's clock, connected over a recording link: an EQ gain edit, then its undo, then its redo, each timed from
// the call to the moment its frame is written (the scan tick and the send wait of the slot, on real timers), and the
// thread CPU of the call itself. Prints the medians over the rounds.
//
//   bench_undo [--rounds N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "backend/device_backend.h"
#include "tests/support/fake_link.h"
#include "tests/support/wire_frames.h"
#include "tests/unit/protocol_fixtures.h"

namespace k7310 {
namespace {

double ThreadCpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Timing {
  double wireMs = 0;  // from the call to the frame written
  double callUs = 0;  // thread CPU of the call
};

int Run(int rounds) {
  test::FakeLink link;
  DeviceBackend backend;
  backend.SetSerialLink(&link);
  backend.SetPortSource([] { return QStringList{QStringLiteral("/bench/ttyUSB0")}; });
  backend.SetPortPresence([](const QString&) { return true; });
  backend.Start();
  backend.SelectDevice(0);
  if (backend.Connect() != VerbResult::Queued) return 1;
  link.Feed(test::NeutralBlockText());
  link.Feed(test::wire::Frame(0, test::wire::kData, 0, 0x26, 0, test::wire::Raw(400, 0)));  // the names
  // Nothing answers the status poll here: it rests (its watchdog would end the link), the slot scan runs.
  backend.RestPoll();
  QObject::connect(&backend, &DeviceBackend::Sent, [&] { backend.RestPoll(); });
  QEventLoop loop;
  // Runs the loop until a frame other than a status poll has been written after `from`, or 2 s.
  const auto awaitFrame = [&](std::size_t from, QElapsedTimer& since) {
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(2000);
    double at = -1;
    const auto c = QObject::connect(&backend, &DeviceBackend::Sent, &loop, [&](const Bytes&) {
      for (std::size_t i = from; i < link.written.size(); ++i)
        if (link.written[i].substr(8, 2) == "A1") {
          at = static_cast<double>(since.nsecsElapsed()) / 1e6;
          loop.quit();
          return;
        }
    });
    loop.exec();
    QObject::disconnect(c);
    return at;
  };
  // Lets the connect's traffic and any frame on its way go.
  const auto settle = [&] {
    QTimer t;
    t.setSingleShot(true);
    QObject::connect(&t, &QTimer::timeout, &loop, &QEventLoop::quit);
    t.start(300);
    loop.exec();
  };
  settle();
  const auto timeOne = [&](const std::function<VerbResult()>& call) {
    Timing t;
    const std::size_t from = link.written.size();
    QElapsedTimer since;
    since.start();
    const double c0 = ThreadCpuMicros();
    if (call() != VerbResult::Queued) return Timing{-1, -1};
    t.callUs = ThreadCpuMicros() - c0;
    t.wireMs = awaitFrame(from, since);
    settle();
    return t;
  };
  std::vector<double> editMs, undoMs, redoMs, editUs, undoUs, redoUs;
  for (int r = 0; r < rounds; ++r) {
    const Timing e = timeOne([&] { return backend.SetEqGain(r % kBandCount, 100 + r % 40); });
    const Timing u = timeOne([&] { return backend.Undo(); });
    const Timing d = timeOne([&] { return backend.Redo(); });
    if (e.wireMs < 0 || u.wireMs < 0 || d.wireMs < 0) {
      std::fprintf(stderr, "round %d: a frame did not go\n", r);
      return 1;
    }
    editMs.push_back(e.wireMs), undoMs.push_back(u.wireMs), redoMs.push_back(d.wireMs);
    editUs.push_back(e.callUs), undoUs.push_back(u.callUs), redoUs.push_back(d.callUs);
  }
  std::printf("undo: %d rounds of an EQ gain edit, its undo and its redo (median)\n", rounds);
  std::printf("  edit: %.1f ms to the wire, %.1f us CPU for the call\n", Median(editMs), Median(editUs));
  std::printf("  undo: %.1f ms to the wire, %.1f us CPU for the call\n", Median(undoMs), Median(undoUs));
  std::printf("  redo: %.1f ms to the wire, %.1f us CPU for the call\n", Median(redoMs), Median(redoUs));
  backend.SetSerialLink(nullptr);
  return 0;
}

}  // namespace
}  // namespace k7310

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int rounds = 30;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  return k7310::Run(rounds);
}
