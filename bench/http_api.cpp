// The HTTP API's speed: the headless backend connected to k7310-sim on a pseudo-terminal (the status poll running),
// the API over it on the main thread's event loop, and clients on threads of their own, each on one kept-alive
// connection with blocking sockets:
//   (1) one client, requests one after another: the latency of a unit snapshot from memory (median, 99th, max);
//   (2) 8 clients, each paced at 200 requests a second for a few seconds (every 20th request a volume step, the rest
//       snapshots): the rate held, the latencies, errors, and whether the poll kept its beat meanwhile (status
//       replies counted, the longest gap between two) and the event loop's longest pause (a 1 ms probe timer).
//
//   bench_http_api [--sim PATH] [--seconds N] [--no-steps]   (--no-steps: snapshots only)   (exit 1 when the unit cannot be reached or a request fails)
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ctl/http_api.h"
#include "backend/device_backend.h"
#include "link/serial_link.h"

namespace k7310 {
namespace {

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

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One kept-alive connection, blocking (the client's thread only).
class BlockingClient {
 public:
  explicit BlockingClient(quint16 port) { socket_.connectToHost(QHostAddress(QHostAddress::LocalHost), port); }
  bool Ready() { return socket_.waitForConnected(5000); }
  // Sends one request and reads its whole answer; the status code, 0 on a failure.
  int Request(const QByteArray& method, const QByteArray& path, const QByteArray& body = {}) {
    QByteArray r = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // A change says its body is JSON, as the API asks of every request that changes something.
    if (method != "GET") r += "Content-Type: application/json\r\n";
    if (!body.isEmpty()) r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket_.write(r + "\r\n" + body);
    QByteArray in;
    qsizetype headerEnd = -1;
    qsizetype length = -1;
    while (true) {
      if (headerEnd < 0 && (headerEnd = in.indexOf("\r\n\r\n")) >= 0) {
        const QByteArray head = in.left(headerEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        if (at < 0) return 0;
        length = head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
      }
      if (headerEnd >= 0 && in.size() >= headerEnd + 4 + length) break;
      if (!socket_.waitForReadyRead(5000)) return 0;
      in += socket_.readAll();
    }
    return in.mid(9, 3).toInt();
  }

 private:
  QTcpSocket socket_;
};

struct Latencies {
  std::vector<double> ms;
  int failures = 0;
  double Quantile(double q) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
  }
};

}  // namespace
}  // namespace k7310

int main(int argc, char** argv) {
  using namespace k7310;
  QCoreApplication app(argc, argv);
  QString simPath = QStringLiteral(K7310_SIM_PATH);
  int seconds = 5;
  bool steps = true;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--sim") simPath = QString::fromLocal8Bit(argv[i + 1]);
    if (std::string(argv[i]) == "--seconds") seconds = std::max(1, std::atoi(argv[i + 1]));
  }
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--no-steps") steps = false;

  QProcess sim;
  sim.setProgram(simPath);
  sim.setArguments({QStringLiteral("--ids"), QStringLiteral("1")});
  sim.start();
  if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
    std::fprintf(stderr, "k7310-sim did not start\n");
    return 1;
  }
  const QString port = QString::fromLatin1(sim.readLine()).trimmed();
  SerialLink serial;
  DeviceBackend backend;
  backend.SetSerialLink(&serial);
  backend.SetPortSource([port] { return QStringList{port}; });
  backend.Start();
  backend.SelectPort(0);
  UnitReadings readings(backend);
  std::vector<qint64> statusAt;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(&backend, &DeviceBackend::StatusReceived, [&] { statusAt.push_back(clock.elapsed()); });
  if (backend.Connect() != VerbResult::Queued ||
      !WaitFor([&] { return backend.State() == ConnectionState::Connected && readings.Last(); }, 15000)) {
    std::fprintf(stderr, "the unit did not connect\n");
    return 1;
  }
  HttpApi api(backend, readings);
  if (!api.Listen(QHostAddress(QHostAddress::LocalHost), 0)) {
    std::fprintf(stderr, "%s\n", qPrintable(api.ErrorText()));
    return 1;
  }
  const quint16 apiPort = api.Port();

  // (1) One client, one request after another.
  Latencies single;
  std::atomic<bool> singleDone = false;
  std::thread one([&] {
    BlockingClient c(apiPort);
    if (!c.Ready()) {
      single.failures = 1;
      singleDone = true;
      return;
    }
    for (int i = 0; i < 2200; ++i) {
      QElapsedTimer t;
      t.start();
      const int status = c.Request("GET", "/api/v1/units/1");
      if (i >= 200) single.ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);  // the first 200 warm up
      if (status != 200) ++single.failures;
    }
    singleDone = true;
  });
  WaitFor([&] { return singleDone.load(); }, 120000);
  one.join();
  std::printf("snapshot from memory, one client, %zu requests: median %.3f ms, 99th %.3f ms, max %.3f ms, "
              "failures %d\n",
              single.ms.size(), single.Quantile(0.5), single.Quantile(0.99), single.Quantile(1.0), single.failures);

  // (2) 8 clients at 200 requests a second each while the link polls.
  constexpr int kClients = 8;
  constexpr int kPerSecond = 200;
  std::vector<Latencies> per(kClients);
  std::atomic<int> finished = 0;
  double maxLate = 0, last = 0;
  QElapsedTimer probeClock;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const double now = static_cast<double>(probeClock.nsecsElapsed()) / 1e6;
    maxLate = std::max(maxLate, now - last - 1.0);
    last = now;
  });
  std::printf("status replies so far: %zu in %lld ms\n", statusAt.size(), static_cast<long long>(clock.elapsed()));
  const std::size_t statusBefore = statusAt.size();
  const qint64 loadStart = clock.elapsed();
  const double cpuBefore = CpuSeconds();
  std::vector<std::thread> clients;
  for (int k = 0; k < kClients; ++k)
    clients.emplace_back([&, k] {
      BlockingClient c(apiPort);
      Latencies& l = per[static_cast<std::size_t>(k)];
      if (!c.Ready()) {
        l.failures = 1;
        ++finished;
        return;
      }
      QElapsedTimer paced;
      paced.start();
      const int total = kPerSecond * seconds;
      for (int i = 0; i < total; ++i) {
        // Paced: request i goes out at i / 200 s from the start (at once when behind).
        const qint64 dueNs = static_cast<qint64>(i) * 1000000000LL / kPerSecond;
        const qint64 wait = dueNs - paced.nsecsElapsed();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        QElapsedTimer t;
        t.start();
        const bool step = steps && i % 20 == 10;
        const int status = step ? c.Request("POST", (i / 20) % 2 ? "/api/v1/units/1/volume/down" : "/api/v1/units/1/volume/up")
                                : c.Request("GET", "/api/v1/units/1");
        l.ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        if (status != 200) ++l.failures;
      }
      ++finished;
    });
  probeClock.start();
  probe.start();
  WaitFor([&] { return finished.load() == kClients; }, 60000 + seconds * 2000);
  probe.stop();
  const qint64 loadMs = clock.elapsed() - loadStart;
  const double cpu = CpuSeconds() - cpuBefore;
  for (std::thread& t : clients) t.join();
  Latencies all;
  for (Latencies& l : per) {
    all.ms.insert(all.ms.end(), l.ms.begin(), l.ms.end());
    all.failures += l.failures;
  }
  qint64 longestGap = 0;
  for (std::size_t i = std::max<std::size_t>(statusBefore, 1); i < statusAt.size(); ++i)
    if (statusAt[i] >= loadStart) longestGap = std::max(longestGap, statusAt[i] - statusAt[i - 1]);
  std::printf("%d clients x %d requests/s for %d s: %zu requests in %.2f s = %.0f requests/s (target %d); latency "
              "median %.3f ms, 99th %.3f ms, max %.3f ms; failures %d\n",
              kClients, kPerSecond, seconds, all.ms.size(), static_cast<double>(loadMs) / 1000.0,
              static_cast<double>(all.ms.size()) * 1000.0 / static_cast<double>(loadMs), kClients * kPerSecond,
              all.Quantile(0.5), all.Quantile(0.99), all.Quantile(1.0), all.failures);
  std::printf("meanwhile: status replies %zu (poll every 500 ms), longest gap between two %lld ms; event loop's "
              "longest pause %.1f ms; process CPU %.2f s (%.0f%% of one core, clients included)\n",
              statusAt.size() - statusBefore, static_cast<long long>(longestGap), maxLate, cpu,
              100.0 * cpu / (static_cast<double>(loadMs) / 1000.0));
  const bool ok = single.failures == 0 && all.failures == 0 && backend.State() == ConnectionState::Connected;
  backend.Disconnect();
  sim.terminate();
  sim.waitForFinished(3000);
  return ok ? 0 : 1;
}
