// The device backend without a window: in a QCoreApplication it finds the units on a simulator's pseudo-terminal,
// connects and polls, and notices a line that misbehaves, with the bytes and times the window's tests see.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <optional>

#include "tests/support/backend_probe.h"
#include "device/backend/device_search.h"
#include "backend/device_backend.h"
#include "link/serial_link.h"
#include "protocol/catalogue.h"
#include "tests/support/sim_process.h"
#include "tests/support/wire_frames.h"
#include "tests/support/test_app.h"

#ifdef QT_WIDGETS_LIB
#error "the headless backend test must not link Qt Widgets"
#endif

namespace k7310::test {
namespace {

TEST(Headless, FindsConnectsAndPolls) {
  App();
  Sim sim({"--ids", "1,3"});
  ASSERT_EQ(sim.paths.size(), 1);
  const QString port = sim.paths[0];

  SerialLink serial;
  DeviceBackend backend;
  backend.SetSerialLink(&serial);
  backend.SetPortSource([port] { return QStringList{port}; });
  backend.Start();

  // The start-up sweep: IDs 1..10, half a second apart (timed where they leave the program).
  QElapsedTimer sendClock;
  sendClock.start();
  std::vector<qint64> sentAt;
  QObject::connect(&backend, &DeviceBackend::Sent, [&] { sentAt.push_back(sendClock.elapsed()); });
  SearchHits hits;
  StartupSweep sweep(backend, hits);
  bool swept = false;
  QObject::connect(&sweep, &Operation::Finished, [&](bool completed) { swept = completed; });
  sweep.Arm([] { return false; });
  ASSERT_TRUE(WaitUntil([&] { return swept; }, 15000));
  const int key = backend.Ports().PortNumbers().at(0);
  for (int j = 0; j <= 10; ++j) EXPECT_EQ(hits.IsHit(key, j), j == 0 || j == 2) << j;
  EXPECT_FALSE(backend.LinkOpen());
  auto rx = sim.Received();
  ASSERT_EQ(rx.size(), 10u);
  for (std::size_t j = 0; j < rx.size(); ++j) EXPECT_EQ(rx[j].hex, ToHexText(QueryStatus(static_cast<std::uint8_t>(j)))) << j;
  ASSERT_EQ(sentAt.size(), 10u);
  for (std::size_t j = 1; j < sentAt.size(); ++j) EXPECT_GE(sentAt[j] - sentAt[j - 1], 499) << j;
  sentAt.clear();

  // Connect to ID 3: block, names, then the settings query and the polls.
  std::vector<ConnectionState> states;
  QObject::connect(&backend, &DeviceBackend::StateChanged, [&](ConnectionState s) { states.push_back(s); });
  int statusReplies = 0;
  QObject::connect(&backend, &DeviceBackend::StatusReceived, [&] { ++statusReplies; });
  backend.SelectDevice(2);
  backend.SelectPort(0);
  ASSERT_EQ(backend.Connect(), VerbResult::Queued);
  ASSERT_TRUE(WaitUntil([&] { return statusReplies >= 2; }, 15000));
  EXPECT_EQ(states, (std::vector<ConnectionState>{ConnectionState::Connecting, ConnectionState::Connected}));
  rx = sim.Received();
  ASSERT_GE(rx.size(), 14u);
  EXPECT_EQ(rx[10].hex, ToHexText(QueryCurrentBlock(2)));
  EXPECT_EQ(rx[11].hex, ToHexText(QueryGroupNames(2)));
  EXPECT_EQ(rx[12].hex, ToHexText(QueryDeviceSettings(2)));
  EXPECT_EQ(rx[13].hex, ToHexText(QueryStatus(2)));
  for (std::size_t i = 14; i < rx.size(); ++i) EXPECT_EQ(rx[i].hex, ToHexText(QueryStatus(2))) << i;
  // Block query, names query, the settings query the names reply queued, then polls every 500 ms. The poll timer
  // keeps its beat: a tick that came late is followed by one that comes early, so one gap may be shorter.
  ASSERT_GE(sentAt.size(), 5u);
  EXPECT_GE(sentAt[3] - sentAt[2], 799);  // 300 ms resume, then a full poll interval
  for (std::size_t i = 4; i < sentAt.size(); ++i) EXPECT_GE(sentAt[i] - sentAt[i - 1], 450) << i;

  // (A unit that falls silent: the watchdog's exact interval on the test clock in test_backend, in real time with the
  // window in test_e2e_connect.)
  EXPECT_EQ(backend.SendFailures(), 0);
}

// A port that goes away in the middle of the start-up sweep is closed and the sweep goes on with the next port;
// nothing reports a lost link, for none was connected. (The waits are shortened; the steps are the real plan's.)
TEST(Headless, APortVanishingDuringTheSweepIsSkipped) {
  App();
  Sim first({"--ids", "1"});
  Sim second({"--ids", "3"});
  ASSERT_EQ(first.paths.size(), 1);
  ASSERT_EQ(second.paths.size(), 1);
  SerialLink serial;
  DeviceBackend backend;
  backend.SetSerialLink(&serial);
  const QStringList ports{first.paths[0], second.paths[0]};
  backend.SetPortSource([ports] {
    QStringList existing;
    for (const QString& p : ports)
      if (QFile::exists(p)) existing << p;
    existing.sort(Qt::CaseInsensitive);
    return existing;
  });
  backend.Start();
  ASSERT_EQ(backend.Ports().Count(), 2);
  // The sweep takes the ports in list order; the one swept first hangs up after its second probe.
  const bool firstIsFirst = backend.Ports().Paths()[0] == first.paths[0];
  Sim& goes = firstIsFirst ? first : second;
  Sim& stays = firstIsFirst ? second : first;
  const int staysIndex = firstIsFirst ? 2 : 0;  // unit 3 or unit 1
  const int staysKey = backend.Ports().PortNumbers().at(1);
  int ended = 0;
  QObject::connect(&backend, &DeviceBackend::LinkEnded, [&] { ++ended; });
  QObject::connect(&backend, &DeviceBackend::Sent, [&](const Bytes& f) {
    if (backend.Ports().PortNumber != staysKey && f[3] == 1)
      QTimer::singleShot(0, &backend, [&goes] { goes.Command(QStringLiteral("hangup")); });
  });

  SearchHits hits;
  DeviceSearch::Plan plan = DeviceSearch::StartupSweep();
  plan.waitMs = 200;
  DeviceSearch sweep(backend, hits, plan);
  bool done = false;
  QObject::connect(&sweep, &Operation::Finished, [&] { done = true; });
  sweep.Start();
  ASSERT_TRUE(WaitUntil([&] { return done; }, 30000));

  // The vanished port took at most its two probes; the other one all ten, and its unit was found there.
  std::size_t hungUp = 0;
  for (const WireLine& l : goes.Wire()) hungUp += l.dir == "HANGUP";
  EXPECT_EQ(hungUp, 1u);
  EXPECT_LE(goes.Received().size(), 2u);
  const auto rx = stays.Received();
  ASSERT_EQ(rx.size(), 10u);
  for (std::size_t j = 0; j < rx.size(); ++j)
    EXPECT_EQ(rx[j].hex.substr(0, 10), "A5A5A5" + wire::Hex({static_cast<int>(j)}) + "A2") << j;
  for (int j = 0; j < 10; ++j) EXPECT_EQ(hits.IsHit(staysKey, j), j == staysIndex) << j;
  EXPECT_GT(backend.SendFailures(), 0);  // the probes left for the vanished port were refused and reported
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(backend.LinkOpen());
  EXPECT_FALSE(backend.SearchRunning());
  EXPECT_EQ(backend.State(), ConnectionState::Disconnected);
}

// The backend against a simulator that misbehaves. Late replies must not end the link; replies later than the first
// watchdog, a hang-up and a port the periodic check no longer finds must, each as its kind. Noise in front of a
// reply makes the receive text start without the sync, and such text is dropped whole: the active group never
// comes through and the second watchdog ends the connect. A case that must not end the link waits for polls past
// the poll watchdog instead of a fixed time.
TEST(Headless, TheLineMisbehavesUnderAConnectedBackend) {
  App();
  enum class Act { Nothing, HangUp, PortAbsent };
  const struct {
    const char* what;
    QStringList args;
    Act act;
    bool connects;              // the handshake goes through
    std::optional<LinkEnd> end;  // how the link ends, if it does
    int atLeastMs;               // the earliest it may end, from the connect or the act
  } cases[] = {
      {"noise before and between the replies", {"--ids", "1", "--noise", "--seed", "3"}, Act::Nothing, false,
       LinkEnd::NoAnswer, 1480},
      {"every reply 400 ms late", {"--ids", "1", "--reply-delay", "400"}, Act::Nothing, true, {}, 0},
      {"replies later than the first watchdog", {"--ids", "1", "--reply-delay", "1500"}, Act::Nothing, false,
       LinkEnd::NoAnswer, 780},
      {"the simulator hangs up", {"--ids", "1"}, Act::HangUp, true, LinkEnd::PortGone, 0},
      {"the periodic check no longer finds the port", {"--ids", "1"}, Act::PortAbsent, true, LinkEnd::PortGone, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sim sim(c.args);
    ASSERT_EQ(sim.paths.size(), 1);
    const QString port = sim.paths[0];
    SerialLink serial;
    DeviceBackend backend;
    backend.SetSerialLink(&serial);
    backend.SetPortSource([port] { return QStringList{port}; });
    bool present = true;
    QStringList asked;
    backend.SetPortPresence([&](const QString& path) {
      asked << path;
      return present;
    });
    backend.Start();
    int statusReplies = 0, applied = 0;
    std::vector<std::pair<LinkEnd, bool>> ends;
    QObject::connect(&backend, &DeviceBackend::StatusReceived, [&] { ++statusReplies; });
    QObject::connect(&backend, &DeviceBackend::ModelApplied, [&] { ++applied; });
    QObject::connect(&backend, &DeviceBackend::LinkEnded, [&](LinkEnd why, bool was) { ends.push_back({why, was}); });
    backend.SelectPort(0);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(backend.Connect(), VerbResult::Queued);
    if (c.connects) {
      ASSERT_TRUE(
          WaitUntil([&] { return backend.State() == ConnectionState::Connected && statusReplies >= 1; }, 15000));
      EXPECT_EQ(applied, 1);
      EXPECT_EQ(backend.Session().model.MasterVolume, 301);  // the unit's neutral group came through whole
      clock.restart();
      if (c.act == Act::HangUp) sim.Command(QStringLiteral("hangup"));
      if (c.act == Act::PortAbsent) present = false;
    }
    if (!c.end) {
      // Past the poll watchdog: polls keep being answered and nothing ends.
      ASSERT_TRUE(WaitUntil([&] { return statusReplies >= 7 || !ends.empty(); }, 30000));
      EXPECT_TRUE(ends.empty());
      EXPECT_EQ(backend.State(), ConnectionState::Connected);
      EXPECT_TRUE(serial.IsOpen());
      continue;
    }
    ASSERT_TRUE(WaitUntil([&] { return !ends.empty(); }, 15000));
    EXPECT_GE(clock.elapsed(), c.atLeastMs);
    if (!c.connects) {
      EXPECT_EQ(applied, 0);
    }
    EXPECT_EQ(ends, (std::vector<std::pair<LinkEnd, bool>>{{*c.end, true}}));
    EXPECT_EQ(backend.State(), ConnectionState::Disconnected);
    EXPECT_FALSE(backend.LinkOpen());
    EXPECT_FALSE(serial.IsOpen());
    if (c.act == Act::PortAbsent) {
      EXPECT_TRUE(asked.contains(port));
      for (const WireLine& l : sim.Wire()) EXPECT_NE(l.dir, "HANGUP");  // the line itself stayed up
    }
  }
}

}  // namespace
}  // namespace k7310::test
