// WindowTimer: switching on a running timer keeps its interval, off and on again starts a full one, and an idle
// timer stays enabled until it wakes. Checked on the test clock at the exact moments of the ticks; one case runs on
// the event loop's clock and checks only the order of ticks against reference timers (Qt fires overdue timers in
// the order of their due times, so a busy machine delays both alike). The test clock itself comes first.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend/window_timer.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_app.h"

namespace k7310 {
namespace {

using test::App;

using Log = std::vector<std::string>;
using Times = std::vector<std::int64_t>;

// --- The test clock ---------------------------------------------------------------------------------------------

TEST(ManualClockTest, DueTimersFireInTimeOrderEqualTimesInStartOrderEachAtItsOwnTime) {
  test::ManualClock clock;
  Log log;
  Times at;
  const auto record = [&](const char* name) {
    return [&, name] {
      log.push_back(name);
      at.push_back(clock.NowMs());
    };
  };
  auto late = clock.MakeTimer(true, record("late"));
  auto first = clock.MakeTimer(true, record("first"));
  auto second = clock.MakeTimer(true, record("second"));
  auto every = clock.MakeTimer(false, record("every"));
  late->Start(300);
  first->Start(100);
  second->Start(100);
  every->Start(120);
  clock.Advance(99);
  EXPECT_TRUE(log.empty());
  clock.Advance(250);  // to 349
  EXPECT_EQ(log, (Log{"first", "second", "every", "every", "late"}));
  EXPECT_EQ(at, (Times{100, 100, 120, 240, 300}));
  EXPECT_EQ(clock.NowMs(), 349);
  EXPECT_FALSE(first->Active());
  EXPECT_TRUE(every->Active());
  EXPECT_EQ(clock.MsToNext(), 11);
}

TEST(ManualClockTest, ACallbackMayStartStopOrDestroyTimersAndWhatComesDueOnTheWayFires) {
  test::ManualClock clock;
  Times at;
  auto chained = clock.MakeTimer(true, [&] { at.push_back(clock.NowMs()); });
  auto doomed = clock.MakeTimer(true, [&] { at.push_back(-1); });
  std::unique_ptr<ClockTimer> self;
  self = clock.MakeTimer(true, [&] {
    at.push_back(clock.NowMs());
    chained->Start(30);  // 80: within this Advance
    doomed->Stop();
    self.reset();
  });
  self->Start(50);
  doomed->Start(60);
  clock.Advance(100);
  EXPECT_EQ(at, (Times{50, 80}));
  EXPECT_EQ(clock.ActiveTimers(), 0);
  EXPECT_FALSE(clock.AdvanceToNext());
  // A timer that outlives its clock is inert.
  auto orphan = std::make_unique<test::ManualClock>();
  auto t = orphan->MakeTimer(true, [] {});
  orphan.reset();
  t->Start(10);
  EXPECT_FALSE(t->Active());
}

// --- WindowTimer on the test clock --------------------------------------------------------------------------------

class WindowTimerTest : public ::testing::Test {
 protected:
  void Count(WindowTimer& t) {
    t.OnTimer([this] { ticks.push_back(clock.NowMs()); });
  }
  // Runs `fn` at `ms` on the clock.
  void At(int ms, std::function<void()> fn) {
    auto timer = clock.MakeTimer(true, std::move(fn));
    timer->Start(ms - static_cast<int>(clock.NowMs()));
    actions_.push_back(std::move(timer));
  }

  test::ManualClock clock;
  Times ticks;

 private:
  std::vector<std::unique_ptr<ClockTimer>> actions_;
};

TEST_F(WindowTimerTest, SwitchingOnARunningTimerKeepsItsIntervalOffAndOnStartsAFullOne) {
  WindowTimer keep("Timer7", 300, clock);
  WindowTimer restart("Timer4", 300, clock);
  Times restarted;
  keep.OnTimer([&] { ticks.push_back(clock.NowMs()); });
  restart.OnTimer([&] { restarted.push_back(clock.NowMs()); });
  keep.SetEnabled(true);
  restart.SetEnabled(true);
  At(150, [&] {
    keep.SetEnabled(true);  // a restart would move its tick to 450
    restart.SetEnabled(false);
    restart.SetEnabled(true);  // due at 450, not at 300
  });
  clock.Advance(800);
  EXPECT_EQ(ticks, (Times{300, 600}));
  EXPECT_EQ(restarted, (Times{450, 750}));
  EXPECT_TRUE(keep.Enabled());
  EXPECT_EQ(keep.Interval(), 300);
}

TEST_F(WindowTimerTest, SwitchedOffItNeverTicksAndWakingDoesNotSwitchItOn) {
  WindowTimer t("Timer1", 50, clock);
  Count(t);
  t.SetEnabled(true);
  t.SetEnabled(false);
  t.Wake();
  clock.Advance(1000);
  EXPECT_TRUE(ticks.empty());
  EXPECT_FALSE(t.Enabled());
  EXPECT_EQ(clock.ActiveTimers(), 0);
}

TEST_F(WindowTimerTest, IdleRestsUntilWakeWhichStartsAFullInterval) {
  WindowTimer t("sendTimer", 300, clock);
  Count(t);
  t.SetEnabled(true);
  At(150, [&] {
    t.Idle();  // would have ticked at 300
    EXPECT_TRUE(t.Enabled());
  });
  At(550, [&] { t.Wake(); });  // due at 850
  At(650, [&] { t.Wake(); });  // waking a running timer keeps its interval
  clock.Advance(1200);
  EXPECT_EQ(ticks, (Times{850, 1150}));
}

TEST_F(WindowTimerTest, ANewIntervalTakesAtTheNextSwitchOnOrRestartsARunningTimer) {
  WindowTimer t("Timer10", 1000, clock);
  Count(t);
  t.SetInterval(400);
  t.SetEnabled(true);
  At(100, [&] { t.SetInterval(250); });  // running: the next tick 250 after the change
  clock.Advance(700);
  EXPECT_EQ(ticks, (Times{350, 600}));
  EXPECT_EQ(t.Interval(), 250);
}

// --- On the event loop's clock ---------------------------------------------------------------------------------

// The programs' clock: the same semantics hold on real timers (one case, by the order of ticks only).
TEST(WindowTimerOnTheEventLoop, SwitchingOnARunningTimerKeepsItsIntervalOffAndOnStartsAFullOne) {
  App();
  QObject context;
  Log log;
  const auto after = [&](int ms, std::function<void()> fn) {
    QTimer::singleShot(ms, Qt::PreciseTimer, &context, std::move(fn));
  };
  WindowTimer keep("Timer7", 300);
  WindowTimer restart("Timer4", 300);
  keep.OnTimer([&] {
    keep.SetEnabled(false);
    log.push_back("keep");
  });
  restart.OnTimer([&] {
    restart.SetEnabled(false);
    log.push_back("restart");
  });
  keep.SetEnabled(true);     // due at 300
  restart.SetEnabled(true);  // due at 300 until switched off and on
  after(150, [&] {
    keep.SetEnabled(true);  // a restart would move its tick to 450
    restart.SetEnabled(false);
    restart.SetEnabled(true);  // due at 450
    after(225, [&] { log.push_back("375"); });
  });
  QElapsedTimer elapsed;
  elapsed.start();
  while (log.size() < 3 && elapsed.elapsed() < 20000) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  EXPECT_EQ(log, (Log{"keep", "375", "restart"}));
}

}  // namespace
}  // namespace k7310
