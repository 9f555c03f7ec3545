// The device backend against a test link: the dispatch of each decoded reply, the transmit decision's errors, the
// watchdogs and the port list names, on the test clock (a watchdog fires at its exact moment, in no time). Qt Core
// only.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/backend_probe.h"
#include "device/backend/device_search.h"
#include "backend/device_backend.h"
#include "protocol/catalogue.h"
#include "tests/support/fake_link.h"
#include "tests/support/fake_usb_platform.h"
#include "tests/support/manual_clock.h"
#include "tests/support/wire_frames.h"
#include "tests/unit/protocol_fixtures.h"
#include "tests/support/test_app.h"

#ifdef QT_WIDGETS_LIB
#error "the device backend's tests must not link Qt Widgets"
#endif

namespace k7310 {
namespace {

using test::App;

namespace w = test::wire;

std::string NamesReplyText() { return w::Frame(0, w::kData, 0, 0x26, 0, w::Raw(400, 0)); }

class Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    backend.SetSerialLink(&link);
    backend.SetPortSource([] { return QStringList{QStringLiteral("/fake/ttyUSB0")}; });
    backend.SetPortPresence([](const QString&) { return true; });
    backend.Start();
    QObject::connect(&backend, &DeviceBackend::ModelApplied, [this] { log.push_back("applied"); });
    QObject::connect(&backend, &DeviceBackend::PortSelectionLocked, [this] { log.push_back("locked"); });
    QObject::connect(&backend, &DeviceBackend::GroupNamesReceived, [this] { log.push_back("names"); });
    QObject::connect(&backend, &DeviceBackend::SettingsAcknowledged, [this] { log.push_back("id-ack"); });
    QObject::connect(&backend, &DeviceBackend::StatusReceived,
                     [this](const StatusReply& r) { log.push_back("status " + std::to_string(r.attenuationDb)); });
    QObject::connect(&backend, &DeviceBackend::LinkEnded, [this](LinkEnd why, bool was) {
      log.push_back(std::string(why == LinkEnd::NoAnswer ? "no-answer" : "port-gone") + (was ? " connected" : ""));
    });
  }
  void Connect() {
    ASSERT_EQ(backend.Connect(), VerbResult::Queued);
  }
  bool On(TimerId id) const { return backend.Timer(id).Enabled(); }

  test::ManualClock clock;
  test::FakeLink link;
  DeviceBackend backend{clock};
  std::vector<std::string> log;
};

TEST_F(Backend, HandshakeFromBlockToNamesStartsTheSchedulerAndThePoll) {
  Connect();
  EXPECT_EQ(link.opened, std::vector<QString>{QStringLiteral("/fake/ttyUSB0")});
  EXPECT_EQ(backend.Ports().PortNumber, backend.Ports().PortNumbers()[0]);
  ASSERT_EQ(link.written.size(), 1u);
  EXPECT_EQ(link.written[0], w::ActiveGroupQuery(0));
  EXPECT_TRUE(On(TimerId::chcon) && On(TimerId::chcon112) && On(TimerId::chcon188));
  EXPECT_EQ(backend.State(), ConnectionState::Connecting);

  link.Feed(test::NeutralBlockText());
  EXPECT_FALSE(On(TimerId::chcon));  // any reception answers the first watchdog
  EXPECT_FALSE(On(TimerId::chcon112));
  EXPECT_TRUE(On(TimerId::chcon188));
  EXPECT_EQ(log, (std::vector<std::string>{"applied", "locked"}));
  ASSERT_EQ(link.written.size(), 2u);
  EXPECT_EQ(link.written[1], w::NamesQuery(0));
  EXPECT_FALSE(On(TimerId::Timer1));

  link.Feed(NamesReplyText());
  EXPECT_FALSE(On(TimerId::chcon188));
  EXPECT_TRUE(On(TimerId::sendTimer));
  EXPECT_TRUE(On(TimerId::Timer1));
  EXPECT_EQ(backend.State(), ConnectionState::Connected);
  EXPECT_EQ(log.back(), "names");
  EXPECT_TRUE(backend.Session().commandSlots.IsPending(kQueryDeviceSettingsSlot));
  EXPECT_EQ(link.resets, 2);  // every reception ends a partly assembled reply
}

TEST_F(Backend, RoutedBlocksGoToTheirFeatures) {
  Connect();
  // A recalled block is shown; one for a file or kept is not (the operation that asked takes it).
  const struct {
    bool RoutingFlags::*flag;
    const char* name;
    bool applied;
    bool pollAfter;
  } cases[] = {{&RoutingFlags::AwaitRecall, "recall", true, false},  // the operation that asked gives the poll back
               {&RoutingFlags::AwaitDumpOne, "file", false, false},
               {&RoutingFlags::AwaitKeep, "keep", false, false}};
  for (const auto& c : cases) {
    log.clear();
    test::BackendProbe(backend).SetTimer(TimerId::Timer1, false);
    test::BackendProbe(backend).SetTimer(TimerId::chcon112, true);
    test::WritableSession(backend).RxHex.clear();
    test::WritableSession(backend).flags.*c.flag = true;
    const std::size_t written = link.written.size();
    link.Feed(test::NeutralBlockText());
    EXPECT_EQ(std::find(log.begin(), log.end(), "applied") != log.end(), c.applied) << c.name;
    EXPECT_EQ(link.written.size(), written) << c.name;  // no names query: this is not a connect
    EXPECT_FALSE(On(TimerId::chcon112)) << c.name;
    EXPECT_EQ(On(TimerId::Timer1), c.pollAfter) << c.name;
    EXPECT_FALSE(test::WritableSession(backend).flags.*c.flag) << c.name;
  }
}

// The poll rests while the window waits on its user and comes back on request, but never under a long action (which
// gives it back itself) nor without a link.
TEST_F(Backend, ThePollRestsAndComesBackOnlyWhereItMay) {
  backend.ResumePoll();
  EXPECT_FALSE(On(TimerId::Timer1));  // no link
  Connect();
  backend.ResumePoll();
  EXPECT_FALSE(On(TimerId::Timer1));  // the handshake runs
  link.Feed(test::NeutralBlockText());
  link.Feed(NamesReplyText());
  ASSERT_TRUE(On(TimerId::Timer1));
  // The settings query the names raised goes first (its send and resume would bring the poll back).
  ASSERT_TRUE(clock.AdvanceUntil([&] {
    return !backend.Session().commandSlots.AnyPending() && backend.Session().CurrentSlot == 0 &&
           !On(TimerId::Timer7) && !On(TimerId::Timer4);
  }, 5000));
  ASSERT_TRUE(backend.LinkOpen());
  test::BackendProbe(backend).SetTimer(TimerId::intimer, true);
  backend.RestPoll();
  EXPECT_FALSE(On(TimerId::Timer1));
  EXPECT_FALSE(On(TimerId::intimer));
  EXPECT_TRUE(On(TimerId::sendTimer));  // the scan goes on: a change still goes out, and brings the poll back
  // Resting: no status query in ten poll intervals, and the link stays.
  const int pollMs = Info(TimerId::Timer1).intervalMs;
  std::size_t from = link.written.size();
  clock.Advance(10 * pollMs);
  EXPECT_TRUE(backend.LinkOpen());
  EXPECT_EQ(std::count(link.written.begin() + static_cast<std::ptrdiff_t>(from), link.written.end(),
                       w::StatusQuery(0)),
            0);
  backend.ResumePoll();
  EXPECT_TRUE(On(TimerId::Timer1));
  EXPECT_FALSE(On(TimerId::intimer));  // armed by the next poll
  from = link.written.size();
  clock.Advance(pollMs);
  EXPECT_EQ(std::vector<std::string>(link.written.begin() + static_cast<std::ptrdiff_t>(from), link.written.end()),
            std::vector<std::string>{w::StatusQuery(0)});
}

TEST_F(Backend, AcknowledgesReachOnlyAWaitingFeature) {
  Connect();
  const std::string ack = w::Frame(0, w::kAck, 0, 0x21, 0);
  link.Feed(ack);
  EXPECT_TRUE(log.empty());
  test::WritableSession(backend).flags.AwaitIdAck = true;
  link.Feed(ack);
  EXPECT_EQ(log, std::vector<std::string>{"id-ack"});
}

TEST_F(Backend, RefusedFramesAreReportedNotLostUnseen) {
  int failed = 0;
  QObject::connect(&backend, &DeviceBackend::SendFailed, [&] { ++failed; });
  EXPECT_FALSE(test::BackendProbe(backend).Transmit(QueryStatus(0)));  // no link open
  EXPECT_EQ(failed, 1);
  Connect();
  EXPECT_TRUE(test::BackendProbe(backend).Transmit(QueryStatus(0)));
  link.failWrites = true;
  EXPECT_FALSE(test::BackendProbe(backend).Transmit(QueryStatus(0)));
  EXPECT_EQ(backend.SendFailures(), 2);
  EXPECT_EQ(failed, 2);
  // The frame still went into both send buffers, the report keeping the bytes behind it.
  EXPECT_EQ(w::HexOf(backend.TxFrame()), w::StatusQuery(0));
  EXPECT_EQ(backend.HidReport()[0], 0);
  EXPECT_EQ(backend.HidReport()[1], 0xA5);
}

TEST_F(Backend, UnansweredHandshakeEndsTheLinkAfterTheFirstWatchdog) {
  const std::int64_t start = clock.NowMs();
  Connect();
  ASSERT_TRUE(clock.AdvanceUntil([&] { return !log.empty(); }, 3000));
  EXPECT_EQ(clock.NowMs() - start, Info(TimerId::chcon).intervalMs);
  EXPECT_EQ(log, std::vector<std::string>{"no-answer connected"});
  EXPECT_EQ(backend.State(), ConnectionState::Disconnected);
  EXPECT_FALSE(backend.LinkOpen());
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(On(TimerId::chcon112) || On(TimerId::chcon188) || On(TimerId::Timer1));
  EXPECT_EQ(backend.Ports().PortNumber, kPortNone);
}

// The poll's watchdog counts from the first poll that drew no answer: the polls after it (a switch-on of a running
// timer) do not put it off, and an answer before it re-arms it from the next poll.
TEST_F(Backend, AnUnansweredPollEndsTheLinkTheWatchdogsIntervalAfterIt) {
  const std::string status = w::Frame(0, w::kData, 0, 0x2B, 0, {0, 0, 0x10, 0x02, 0, 0, 0, 0});
  std::vector<std::int64_t> polls;
  std::vector<std::unique_ptr<ClockTimer>> answers;
  QObject::connect(&backend, &DeviceBackend::Sent, [&](const Bytes& f) {
    if (w::HexOf(f) != w::StatusQuery(0)) return;
    polls.push_back(clock.NowMs());
    // The unit answers the first two polls 20 ms later, then falls silent.
    if (polls.size() > 2) return;
    answers.push_back(clock.MakeTimer(true, [&] { link.Feed(status); }));
    answers.back()->Start(20);
  });
  std::int64_t endedAt = -1;
  QObject::connect(&backend, &DeviceBackend::LinkEnded, [&] { endedAt = clock.NowMs(); });
  Connect();
  link.Feed(test::NeutralBlockText());
  link.Feed(NamesReplyText());
  ASSERT_TRUE(clock.AdvanceUntil([&] { return endedAt >= 0; }, 20000));
  ASSERT_GE(polls.size(), 3u);
  EXPECT_EQ(endedAt - polls[2], Info(TimerId::intimer).intervalMs);
  EXPECT_EQ(log, (std::vector<std::string>{"applied", "locked", "names", "status 0", "status 0",
                                           "no-answer connected"}));
  for (std::size_t i = 3; i < polls.size(); ++i)
    EXPECT_EQ(polls[i] - polls[i - 1], Info(TimerId::Timer1).intervalMs) << i;
}

TEST_F(Backend, VanishedPortEndsTheLinkWithoutTheWarning) {
  Connect();
  link.Vanish();
  EXPECT_EQ(log, std::vector<std::string>{"port-gone connected"});
  EXPECT_EQ(backend.State(), ConnectionState::Disconnected);
  EXPECT_FALSE(backend.LinkOpen());
}

TEST_F(Backend, FailedOpenLeavesPortNumberZero) {
  link.failOpen = true;
  EXPECT_EQ(backend.Connect(), VerbResult::NoLink);
  EXPECT_EQ(backend.Ports().PortNumber, kPortNotFound);
  EXPECT_EQ(backend.State(), ConnectionState::Disconnected);
}

// The order the window relies on: for NoAnswer and PortGone, LinkEnded comes after the disconnect's signals (and
// after the state change of a full disconnect); for DeviceRemoved it comes first, so that the warning shows before
// the link is ended. One case per way a link ends by itself.
TEST(LinkEndOrder, LinkEndedFollowsTheDisconnectSaveForARemovedDevice) {
  App();
  enum class Way { Handshake, Poll, PortGone, PortGoneBeforeConnect, UsbRemoved };
  const std::vector<std::string> fullThenNoAnswer = {"disconnecting full", "state disconnected", "disconnected full",
                                                     "ended no-answer connected"};
  const struct {
    const char* what;
    Way way;
    std::vector<std::string> order;
  } cases[] = {
      {"the handshake goes unanswered", Way::Handshake, fullThenNoAnswer},
      {"the poll goes unanswered", Way::Poll, fullThenNoAnswer},
      {"the port vanishes while connected", Way::PortGone,
       {"disconnecting full", "state disconnected", "disconnected full", "ended port-gone connected"}},
      {"the port vanishes before the connect went through", Way::PortGoneBeforeConnect,
       {"disconnecting part", "disconnected part", "ended port-gone"}},
      {"the USB processor is unplugged", Way::UsbRemoved,
       {"ended device-removed connected", "disconnecting full", "state disconnected", "disconnected full"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ManualClock clock;
    test::FakeLink link;
    test::FakeUsbPlatform platform;
    UsbLink usb(platform, clock);
    DeviceBackend backend(clock);
    backend.SetSerialLink(&link);
    backend.SetUsbLink(&usb);
    backend.SetPortSource([] { return QStringList{QStringLiteral("/fake/ttyUSB0")}; });
    backend.SetPortPresence([](const QString&) { return true; });
    backend.Start();
    if (c.way == Way::UsbRemoved) {
      platform.SetDevices({test::ProcessorDevice()});
      ASSERT_TRUE(backend.UsbInUse());
    }
    std::vector<std::string> events;
    QObject::connect(&backend, &DeviceBackend::Disconnecting,
                     [&](bool full) { events.push_back(full ? "disconnecting full" : "disconnecting part"); });
    QObject::connect(&backend, &DeviceBackend::Disconnected,
                     [&](bool full) { events.push_back(full ? "disconnected full" : "disconnected part"); });
    QObject::connect(&backend, &DeviceBackend::StateChanged, [&](ConnectionState s) {
      if (s == ConnectionState::Disconnected) events.push_back("state disconnected");
    });
    QObject::connect(&backend, &DeviceBackend::LinkEnded, [&](LinkEnd why, bool was) {
      const char* name = why == LinkEnd::NoAnswer   ? "no-answer"
                         : why == LinkEnd::PortGone ? "port-gone"
                                                    : "device-removed";
      events.push_back(std::string("ended ") + name + (was ? " connected" : ""));
    });

    if (c.way == Way::PortGoneBeforeConnect) {
      // A link that is open while no connect has gone through: a broadcast connect awaiting its confirmation.
      ASSERT_EQ(backend.SetBroadcast(true), VerbResult::Stored);
      ASSERT_EQ(backend.Connect(), VerbResult::Stored);
    } else {
      ASSERT_EQ(backend.Connect(), VerbResult::Queued);
    }
    if (c.way == Way::Poll) {
      link.Feed(test::NeutralBlockText());
      link.Feed(NamesReplyText());
      ASSERT_EQ(backend.State(), ConnectionState::Connected);
    }
    if (c.way == Way::PortGone || c.way == Way::PortGoneBeforeConnect) link.Vanish();
    if (c.way == Way::UsbRemoved) platform.SetDevices({});
    ASSERT_TRUE(clock.AdvanceUntil([&] { return events.size() >= c.order.size(); }, 15000)) << events.size();
    EXPECT_EQ(events, c.order);
    EXPECT_FALSE(backend.LinkOpen());
  }
}

// A list that comes back empty leaves the port numbers as they were, so the search matrix's rows keep their
// ports; the entries and the choice follow the machine, and a connect then opens nothing. A port that comes back
// keeps its number.
TEST(PortListNumbers, AnEmptyListKeepsTheNumbersItHad) {
  App();
  test::ManualClock clock;
  test::FakeLink link;
  DeviceBackend backend(clock);
  backend.SetSerialLink(&link);
  QStringList now{QStringLiteral("/fake/ttyUSB0"), QStringLiteral("/fake/ttyUSB1")};
  backend.SetPortSource([&] { return now; });
  int changes = 0;
  QObject::connect(&backend, &DeviceBackend::PortListChanged, [&] { ++changes; });
  backend.Start();
  const PortList& list = backend.Ports();
  const std::vector<int> numbers = list.PortNumbers();
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_GT(numbers[0], 0);
  EXPECT_NE(numbers[0], numbers[1]);
  EXPECT_EQ(list.Selected(), 1);

  now.clear();
  // The upkeep timer reads the list anew.
  ASSERT_TRUE(clock.AdvanceUntil([&] { return changes == 1; }, 15000));
  EXPECT_EQ(clock.NowMs(), Info(TimerId::refurbish).intervalMs);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Selected(), -1);
  EXPECT_EQ(list.SelectedPath(), QString());
  EXPECT_EQ(list.PortNumbers(), numbers);
  EXPECT_EQ(list.PathOf(numbers[1]), QStringLiteral("/fake/ttyUSB1"));
  EXPECT_EQ(backend.Connect(), VerbResult::NoLink);
  EXPECT_TRUE(link.opened.empty());
  EXPECT_EQ(list.PortNumber, kPortNotFound);

  now = {QStringLiteral("/fake/ttyUSB1")};
  ASSERT_TRUE(clock.AdvanceUntil([&] { return changes == 2; }, 15000));
  EXPECT_EQ(clock.NowMs(), 2 * Info(TimerId::refurbish).intervalMs);
  EXPECT_EQ(list.PortNumbers(), std::vector<int>{numbers[1]});
  ASSERT_EQ(backend.Connect(), VerbResult::Queued);
  EXPECT_EQ(link.opened, std::vector<QString>{QStringLiteral("/fake/ttyUSB1")});
}

TEST(PortListNames, ShortNamesFitTheNarrowList) {
  const struct {
    const char* path;
    const char* shortName;
  } cases[] = {{"/dev/ttyUSB0", "ttyUSB0"}, {"/dev/pts/3", "pts/3"}, {"/tmp/k7310", "k7310"},
               {"/dev/serial/by-id/usb-x", "serial/by-id/usb-x"}, {"COM3", "COM3"}};
  for (const auto& c : cases)
    EXPECT_EQ(PortList::ShortName(QString::fromLatin1(c.path)).toStdString(), c.shortName) << c.path;
}

}  // namespace
}  // namespace k7310

namespace k7310 {
namespace {

// The start-up sweep ignores a failed send and goes on with the next index and the next port; the full search
// ends at the first one. (The steps and waits are those of the real plans.)
TEST(DeviceSearchErrors, StartupSweepGoesOnAfterASendErrorTheFullSearchStops) {
  App();
  for (const bool startup : {true, false}) {
    test::ManualClock clock;
    test::FakeLink link;
    DeviceBackend backend(clock);
    backend.SetSerialLink(&link);
    backend.SetPortSource([] { return QStringList{QStringLiteral("/fake/a"), QStringLiteral("/fake/b")}; });
    backend.SetPortPresence([](const QString&) { return true; });
    backend.Start();
    link.failWrites = true;
    SearchHits hits;
    DeviceSearch::Plan plan = startup ? DeviceSearch::StartupSweep() : DeviceSearch::FullSearch();
    DeviceSearch search(backend, hits, plan);
    bool done = false;
    QObject::connect(&search, &Operation::Finished, [&] { done = true; });
    search.Start();
    ASSERT_TRUE(clock.AdvanceUntil([&] { return done; }, 60000));
    if (startup) {
      EXPECT_EQ(link.opened.size(), 2u);        // both ports
      EXPECT_EQ(backend.SendFailures(), 20);   // every probe of both, each refused and reported
    } else {
      EXPECT_EQ(link.opened.size(), 1u);
      EXPECT_EQ(backend.SendFailures(), 1);
    }
    EXPECT_FALSE(backend.LinkOpen());
    EXPECT_FALSE(backend.SearchRunning());
  }
}

}  // namespace
}  // namespace k7310
