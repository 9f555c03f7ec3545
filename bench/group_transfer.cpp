// The group transfers' wire timing: the headless backend runs an all-groups download, an all-groups upload and a
// one-group upload against k7310-sim on a pseudo-terminal, and every frame's arrival at the simulator (its frame log;
// an upload's header by its first byte, its body by its last) is compared with the time the transfer's schedule
// gives it, counted from a marker frame written just before the transfer begins (a status query to unit 10, which
// is absent: nothing answers it). Also the whole transfer's length beside the schedule's own sum of waits, the
// process CPU of the 20-group upload, and the longest time the event loop did not run (a 1 ms probe timer measuring
// its own lateness).
//
//   bench_group_transfer [--sim PATH]   (exit 1 when a transfer fails; the 15 ms target is reported, not enforced;
//                                        K7310_BENCH_FRAMES=1 lists every frame)
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "backend/device_backend.h"
#include "backend/operation.h"
#include "link/serial_link.h"
#include "presets/backend/group_actions.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"

namespace k7310 {
namespace {

constexpr double kTargetMs = 15.0;
constexpr std::uint8_t kMarkerIndex = 9;  // unit 10: not on the bus

// Writes a frame outside the operations (the marker); it never runs.
class Marker : public Operation {
 public:
  explicit Marker(DeviceBackend& backend) : Operation(backend, "BenchMarker") {}
  using Operation::Transmit;

 protected:
  void Run() override {}
};

bool WaitFor(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 +
          static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec)) /
         1e3;
}

// A received frame in the simulator's log: when it was complete, and when its first byte came.
struct RxLine {
  long long t = 0;
  long long first = 0;
  std::string hex;
};

std::vector<RxLine> ReadLog(const QString& path) {
  std::vector<RxLine> out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return out;
  while (!f.atEnd()) {
    const QStringList parts = QString::fromLatin1(f.readLine()).trimmed().split(QLatin1Char(' '));
    if (parts.size() < 3 || parts[1] != QLatin1String("RX")) continue;
    RxLine l{parts[0].toLongLong(), parts[0].toLongLong(), parts[2].toStdString()};
    for (const QString& p : parts.mid(3))
      if (p.startsWith(QLatin1String("first="))) l.first = p.mid(6).toLongLong();
    out.push_back(l);
  }
  return out;
}

// One frame of a transfer: what it is, when the schedule puts it (ms after the marker), when it came.
struct Timed {
  std::string what;
  double dueMs;
  double atMs;
};

// Pairs the frames after the marker with the schedule, in order; false when the log does not hold them.
bool Match(const std::vector<RxLine>& log, const std::string& markerHex, const std::vector<std::string>& expectHex,
           const std::vector<bool>& headerOf, const std::vector<double>& dueMs, const std::vector<std::string>& names,
           std::vector<Timed>& out) {
  std::size_t at = log.size();
  for (std::size_t i = log.size(); i-- > 0;)
    if (log[i].hex == markerHex) {
      at = i;
      break;
    }
  if (at == log.size()) return false;
  const long long t0 = log[at].t;
  std::size_t next = at + 1;
  for (std::size_t k = 0; k < expectHex.size(); ++k) {
    while (next < log.size() && log[next].hex != expectHex[k]) ++next;
    if (next >= log.size()) {
      std::fprintf(stderr, "bench_group_transfer: frame %s not in the log\n", names[k].c_str());
      return false;
    }
    const RxLine& l = log[next];
    out.push_back({names[k], dueMs[k], static_cast<double>((headerOf[k] ? l.first : l.t) - t0)});
    // An upload frame stands for its header and its body: the next entry may be the same line.
    if (!headerOf[k]) ++next;
  }
  return true;
}

struct Result {
  std::vector<Timed> frames;
  double lengthMs = 0;
  double scheduleMs = 0;
  double cpuMs = 0;
  double maxLatenessMs = 0;
};

void Report(const char* what, const Result& r) {
  std::vector<double> dev;
  const Timed* worst = nullptr;
  int over = 0;
  for (const Timed& f : r.frames) {
    const double d = std::fabs(f.atMs - f.dueMs);
    dev.push_back(d);
    if (!worst || d > std::fabs(worst->atMs - worst->dueMs)) worst = &f;
    over += d > kTargetMs;
  }
  if (std::getenv("K7310_BENCH_FRAMES"))
    for (const Timed& f : r.frames)
      std::printf("  %-12s due %6.0f came %6.0f (%+.0f)\n", f.what.c_str(), f.dueMs, f.atMs, f.atMs - f.dueMs);
  std::sort(dev.begin(), dev.end());
  std::printf("%s: %zu frames, deviation from the schedule median %.0f ms, worst %+.0f ms (%s: due %.0f, came %.0f); "
              "%d beyond %.0f ms\n",
              what, r.frames.size(), dev[dev.size() / 2], worst->atMs - worst->dueMs, worst->what.c_str(),
              worst->dueMs, worst->atMs, over, kTargetMs);
  std::printf("%s: whole transfer %.0f ms, the schedule's waits %.0f ms; event loop late by %.1f ms at most (1 ms "
              "probe)\n",
              what, r.lengthMs, r.scheduleMs, r.maxLatenessMs);
}

class Bench {
 public:
  bool Start(const QString& simPath) {
    logPath_ = dir_.filePath(QStringLiteral("wire.log"));
    sim_.setProgram(simPath);
    sim_.setArguments({QStringLiteral("--ids"), QStringLiteral("1"), QStringLiteral("--log"), logPath_});
    sim_.start();
    if (!sim_.waitForStarted(5000) || !sim_.waitForReadyRead(5000)) return false;
    const QString port = QString::fromLatin1(sim_.readLine()).trimmed();
    backend_.SetSerialLink(&serial_);
    backend_.SetPortSource([port] { return QStringList{port}; });
    backend_.Start();
    backend_.SelectPort(0);
    QObject::connect(&backend_, &DeviceBackend::GroupNamesReceived, [this] { ++names_; });
    if (backend_.Connect() != VerbResult::Queued) return false;
    probe_.setTimerType(Qt::PreciseTimer);
    probe_.setInterval(1);
    QObject::connect(&probe_, &QTimer::timeout, [this] {
      const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
      maxLate_ = std::max(maxLate_, now - last_ - 1.0);
      last_ = now;
    });
    clock_.start();
    return Settled();
  }
  ~Bench() {
    backend_.SetSerialLink(nullptr);
    sim_.terminate();
    sim_.waitForFinished(3000);
  }

  // Connected, the poll running, nothing under way.
  bool Settled() {
    return WaitFor(
        [&] {
          return backend_.State() == ConnectionState::Connected && !backend_.Runner().Busy() &&
                 backend_.Timer(TimerId::Timer1).Enabled();
        },
        30000);
  }

  // Writes the marker, begins the operation, and runs until it has finished (and, after an upload of all groups,
  // the names have come).
  // With `probe`, the 1 ms probe timer runs meanwhile (it costs CPU of its own).
  bool Run(Operation& op, const std::function<VerbResult()>& begin, bool names, bool probe, Result& r) {
    if (!Settled()) return false;
    if (probe) {
      probe_.start();
    } else {
      probe_.stop();
    }
    Marker marker(backend_);
    marker.Transmit(QueryStatus(kMarkerIndex));
    const int namesBefore = names_;
    QElapsedTimer length;
    length.start();
    const double cpu0 = CpuMs();
    last_ = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    maxLate_ = 0;
    if (begin() != VerbResult::Queued) return false;
    bool ended = false;
    QObject::connect(&op, &Operation::Finished, [&] {
      r.lengthMs = static_cast<double>(length.nsecsElapsed()) / 1e6;
      r.cpuMs = CpuMs() - cpu0;
      r.maxLatenessMs = probe ? maxLate_ : -1;
      ended = true;
    });
    if (!WaitFor([&] { return ended; }, 60000) || op.Result() != Outcome::Done) {
      std::fprintf(stderr, "bench_group_transfer: %s ended %s\n", op.Name(), OutcomeName(op.Result()));
      return false;
    }
    return !names || WaitFor([&] { return names_ > namesBefore; }, 10000);
  }

  std::vector<RxLine> Log() const { return ReadLog(logPath_); }
  DeviceBackend& Backend() { return backend_; }

 private:
  QTemporaryDir dir_;
  QString logPath_;
  QProcess sim_;
  SerialLink serial_;
  DeviceBackend backend_;
  QTimer probe_;
  QElapsedTimer clock_;
  double last_ = 0;
  double maxLate_ = 0;
  int names_ = 0;
};

std::string BlockText(int pattern) {
  Bytes b{0xA5, 0xA5, 0xA5, 0x00, 0x52, 0x00, 0x28, 0x00, 0x01, 0x40};
  for (int i = 0; i < static_cast<int>(kBlockPayloadSize); ++i)
    b.push_back(static_cast<std::uint8_t>(pattern * 37 + i * 11));
  b.push_back(FrameChecksum(b, b.size() - 1));  // as a unit sends it: the uploads take no block with a wrong one
  b.push_back(0xAA);
  return ToHexText(b);
}

}  // namespace
}  // namespace k7310

int main(int argc, char** argv) {
  using namespace k7310;
  QCoreApplication app(argc, argv);
  QString simPath = qEnvironmentVariable("K7310_SIM");
#ifdef K7310_SIM_PATH
  if (simPath.isEmpty()) simPath = QStringLiteral(K7310_SIM_PATH);
#endif
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--sim") simPath = QString::fromLocal8Bit(argv[i + 1]);

  Bench bench;
  if (!bench.Start(simPath)) {
    std::fprintf(stderr, "bench_group_transfer: no connection to %s\n", qPrintable(simPath));
    return 1;
  }
  const std::string marker = ToHexText(QueryStatus(kMarkerIndex));

  // All groups down: after the 50 ms settle, request n (1..20) at 50 + 700 n.
  {
    AllGroupsSave op(bench.Backend());
    Result r;
    if (!bench.Run(op, [&] { return op.Begin(); }, false, true, r)) return 1;
    std::vector<std::string> hex, names;
    std::vector<double> due;
    for (int n = 1; n <= kGroupCount; ++n) {
      hex.push_back(ToHexText(ReadStoredGroup(0, n)));
      due.push_back(kDownloadSettleMs + kDownloadStepMs * n);
      names.push_back("request " + std::to_string(n));
    }
    r.scheduleMs = kDownloadSettleMs + kDownloadStepMs * kGroupCount;
    if (!Match(bench.Log(), marker, hex, std::vector<bool>(hex.size(), false), due, names, r.frames)) return 1;
    Report("all groups down (20 requests)", r);
  }

  // All groups up: header n at 1000 + 1050 (n - 1) (the 1000 ms step starts again after the body), its body 50 ms
  // later; the names 1000 ms after the last body, the end 50 ms after them.
  {
    std::vector<std::string> blocks;
    for (int g = 1; g <= kGroupCount; ++g) blocks.push_back(BlockText(g));
    AllGroupsUpload op(bench.Backend());
    Result r;
    if (!bench.Run(op, [&] { return op.Begin(blocks); }, true, true, r)) return 1;
    std::vector<std::string> hex, names;
    std::vector<double> due;
    std::vector<bool> header;
    const int period = kUploadStepMs + kHeaderToBodyMs;
    for (int n = 1; n <= kGroupCount; ++n) {
      Bytes frame = WriteStoredGroupHeader(0, n);
      const Bytes body = BuildBlockBody(blocks[static_cast<std::size_t>(n - 1)], 0, n);
      frame.insert(frame.end(), body.begin(), body.end());
      const double h = kUploadStepMs + period * (n - 1);
      for (bool isHeader : {true, false}) {
        hex.push_back(ToHexText(frame));
        header.push_back(isHeader);
        due.push_back(isHeader ? h : h + kHeaderToBodyMs);
        names.push_back((isHeader ? "header " : "body ") + std::to_string(n));
      }
    }
    const double lastBody = due.back();
    hex.push_back(ToHexText(QueryGroupNames(0)));
    header.push_back(false);
    due.push_back(lastBody + kNamesAfterUploadMs);
    names.push_back("names query");
    // The upload ends when the names reply has come: its time on the line is the unit's, beyond the schedule.
    r.scheduleMs = due.back();
    if (!Match(bench.Log(), marker, hex, header, due, names, r.frames)) return 1;
    Report("all groups up (20 headers, 20 bodies, the names query)", r);
  }

  // One group up: header at once, body 100 ms later, then the 8 s hold.
  {
    const std::string block = BlockText(21);
    ActiveGroupUpload op(bench.Backend());
    Result r;
    if (!bench.Run(op, [&] { return op.Begin(block); }, false, true, r)) return 1;
    Bytes frame = WriteBlockHeader(0);
    const Bytes body = BuildBlockBody(block, 0, 0);
    frame.insert(frame.end(), body.begin(), body.end());
    r.scheduleMs = kActiveHeaderToBodyMs + kUploadSettleMs;
    if (!Match(bench.Log(), marker, {ToHexText(frame), ToHexText(frame)}, {true, false},
               {0.0, static_cast<double>(kActiveHeaderToBodyMs)}, {"header", "body"}, r.frames))
      return 1;
    Report("one group up (header, body)", r);
  }

  // The CPU of a 20-group upload, once more without the probe timer.
  {
    std::vector<std::string> blocks;
    for (int g = 1; g <= kGroupCount; ++g) blocks.push_back(BlockText(40 + g));
    AllGroupsUpload op(bench.Backend());
    Result r;
    if (!bench.Run(op, [&] { return op.Begin(blocks); }, true, false, r)) return 1;
    std::printf("all groups up, no probe: process CPU %.0f ms over %.0f ms (%.2f %% of one core)\n", r.cpuMs,
                r.lengthMs, 100.0 * r.cpuMs / r.lengthMs);
  }
  return 0;
}
