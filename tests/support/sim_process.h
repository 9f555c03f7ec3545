// The simulator as a child process and event-loop helpers for tests: Qt Core only, so that tests of the headless
// backend use them without the window.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace k7310::test {

// Runs the event loop until pred holds or the time is up; true when it holds.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

inline void Pump(int ms) {
  WaitUntil([] { return false; }, ms);
}

struct WireLine {
  long long t;
  std::string dir;  // "RX" (taken by the simulator), "TX" (sent by it), "NOISE", "HANGUP"
  std::string hex;
  long long first = -1;  // an upload: when its header came (t: when its body completed it)
};

class Sim;
// The simulator a test started last (a rig settles against it); null when none runs.
inline const Sim*& CurrentSim() {
  static const Sim* sim = nullptr;
  return sim;
}

// The simulator as a child process, with its log of the bytes on the wire.
class Sim {
 public:
  explicit Sim(const QStringList& args) {
    CurrentSim() = this;
    const auto listed = [&](const char* option) {
      std::vector<int> ids;
      const qsizetype at = args.indexOf(QLatin1String(option));
      if (at >= 0 && at + 1 < args.size())
        for (const QString& id : args[at + 1].split(QLatin1Char(','))) ids.push_back(id.toInt());
      return ids;
    };
    answering_ = args.contains(QStringLiteral("--ids")) ? listed("--ids") : std::vector<int>{1};
    for (int silent : listed("--silent")) std::erase(answering_, silent);
    logPath_ = dir_.filePath(QStringLiteral("wire.log"));
    QString exe = qEnvironmentVariable("K7310_SIM");
#ifdef K7310_SIM_PATH
    if (exe.isEmpty()) exe = QStringLiteral(K7310_SIM_PATH);
#endif
    proc_.setProgram(exe);
    // Its stdin is a pipe of ours: Command() writes control commands there.
    proc_.setArguments(QStringList(args) << QStringLiteral("--control") << QStringLiteral("--log") << logPath_);
    proc_.start();
    if (!proc_.waitForStarted(5000)) {
      ADD_FAILURE() << "k7310-sim did not start: " << exe.toStdString();
      return;
    }
    const int ports = args.contains(QStringLiteral("--ports")) ? args[args.indexOf(QStringLiteral("--ports")) + 1].toInt() : 1;
    while (paths.size() < ports && proc_.waitForReadyRead(5000))
      while (proc_.canReadLine() && paths.size() < ports) paths << QString::fromLatin1(proc_.readLine()).trimmed();
    if (paths.size() < ports) ADD_FAILURE() << "k7310-sim printed no pty path";
  }
  ~Sim() {
    if (CurrentSim() == this) CurrentSim() = nullptr;
    if (proc_.state() != QProcess::NotRunning) {
      proc_.terminate();
      if (!proc_.waitForFinished(3000)) proc_.kill();
      proc_.waitForFinished(1000);
    }
  }
  // A control command ("silent 1", "hangup", "temp 1 3000"); waits for the simulator's answer and returns it
  // ("ok active 3 A5A5A5...").
  QString Command(const QString& line) {
    proc_.write((line + QLatin1Char('\n')).toLatin1());
    proc_.waitForBytesWritten(1000);
    QString ok;
    EXPECT_TRUE(WaitUntil(
        [&] {
          while (proc_.canReadLine()) {
            const QString answer = QString::fromLatin1(proc_.readLine()).trimmed();
            if (answer.startsWith(QLatin1String("ok"))) {
              ok = answer;
              return true;
            }
            if (answer.startsWith(QLatin1String("error"))) {
              ADD_FAILURE() << "k7310-sim refused " << line.toStdString() << ": " << answer.toStdString();
              return true;
            }
          }
          return false;
        },
        15000))
        << line.toStdString();
    return ok;
  }
  // The active set of unit `id` as its reply to an active group query: 664 hexadecimal characters.
  std::string ActiveBlock(int id) {
    return Command(QStringLiteral("active %1").arg(id)).section(QLatin1Char(' '), 3, 3).toStdString();
  }
  std::vector<WireLine> Wire() const {
    std::vector<WireLine> out;
    QFile f(logPath_);
    if (!f.open(QIODevice::ReadOnly)) return out;
    while (!f.atEnd()) {
      const QStringList parts = QString::fromLatin1(f.readLine()).trimmed().split(QLatin1Char(' '));
      if (parts.size() < 2) continue;
      WireLine line{parts[0].toLongLong(), parts[1].toStdString(), parts.size() > 2 ? parts[2].toStdString() : "", -1};
      for (const QString& p : parts.mid(3))
        if (p.startsWith(QLatin1String("first="))) line.first = p.mid(6).toLongLong();
      out.push_back(line);
    }
    return out;
  }
  // Frames the simulator took, in order.
  std::vector<WireLine> Received() const {
    std::vector<WireLine> out;
    for (const WireLine& l : Wire())
      if (l.dir == "RX") out.push_back(l);
    return out;
  }

  // Every status query the simulator took for a unit that answers has had its reply go out: nothing the program
  // asked for is still on its way (for a start-up probe answered after its port was closed, say).
  bool StatusRepliesOut() const {
    std::size_t asked = 0, answered = 0;
    for (const WireLine& l : Wire()) {
      if (l.dir == "RX" && l.hex.size() >= 14 && l.hex.substr(8, 2) == "A2" && l.hex.substr(12, 2) == "2B") {
        const int index = std::stoi(l.hex.substr(6, 2), nullptr, 16);
        asked += std::find(answering_.begin(), answering_.end(), index + 1) != answering_.end();
      }
      if (l.dir == "TX" && l.hex.size() >= 14 && l.hex.substr(12, 2) == "2B") ++answered;
    }
    return answered >= asked;
  }

  QStringList paths;

 private:
  std::vector<int> answering_;
  QTemporaryDir dir_;
  QString logPath_;
  QProcess proc_;
};

// Frames the simulator took after the first `from`, as hex.
inline std::vector<std::string> HexesSince(const Sim& sim, std::size_t from) {
  std::vector<std::string> out;
  const auto rx = sim.Received();
  for (std::size_t i = from; i < rx.size(); ++i) out.push_back(rx[i].hex);
  return out;
}

}  // namespace k7310::test
