// A window timer with the semantics the program relies on: switching on a timer that is already running keeps its
// running interval (QTimer::start would restart it); switching it off and on again starts a full interval.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "link/clock.h"

namespace k7310 {

class WindowTimer : public QObject {
 public:
  WindowTimer(const char* name, int intervalMs, QObject* parent = nullptr)
      : WindowTimer(name, intervalMs, EventLoopClock(), parent) {}
  WindowTimer(const char* name, int intervalMs, Clock& clock, QObject* parent = nullptr)
      : QObject(parent), clock_(clock), interval_(intervalMs), timer_(clock.MakeTimer(false, [this] {
          if (onTimer_) onTimer_();
        })) {
    setObjectName(QString::fromLatin1(name));
  }
  void OnTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }
  void SetEnabled(bool on) {
    enabled_ = on;
    if (on && !timer_->Active()) timer_->Start(interval_);
    if (!on) timer_->Stop();
  }
  bool Enabled() const { return enabled_; }
  // An enabled timer with nothing to do may rest: its ticks stop until Wake(), which resumes them with a full
  // interval. It stays enabled meanwhile. (The slot scan rests while no slot is pending instead of waking the
  // program a hundred times a second.)
  void Idle() {
    if (enabled_) timer_->Stop();
  }
  void Wake() {
    if (enabled_ && !timer_->Active()) timer_->Start(interval_);
  }
  int Interval() const { return interval_; }
  // The interval of the next switch-on (for a timer that is off: a running one would start again).
  void SetInterval(int ms) {
    interval_ = ms;
    if (timer_->Active()) timer_->Start(ms);
  }
  // The clock it runs on (a part that owns the timer reads "now" from the same clock).
  Clock& TimeSource() const { return clock_; }

 private:
  Clock& clock_;
  int interval_;
  std::unique_ptr<ClockTimer> timer_;
  bool enabled_ = false;
  std::function<void()> onTimer_;
};

}  // namespace k7310

#include <array>
#include <memory>

#include "protocol/timers.h"

namespace k7310 {

// Every window timer of the program, by its name, at its interval; all switched off until started.
class TimerSet {
 public:
  explicit TimerSet(Clock& clock = EventLoopClock()) {
    for (std::size_t i = 0; i < kTimerCount; ++i)
      timers_[i] = std::make_unique<WindowTimer>(kTimers[i].name, kTimers[i].intervalMs, clock);
  }
  WindowTimer& operator[](TimerId id) { return *timers_[static_cast<std::size_t>(id)]; }
  const WindowTimer& operator[](TimerId id) const { return *timers_[static_cast<std::size_t>(id)]; }

 private:
  std::array<std::unique_ptr<WindowTimer>, kTimerCount> timers_;
};

}  // namespace k7310
