// Time as the backend sees it: "now" and timers, from one clock handed to whoever waits. The programs use the event
// loop's clock (QTimer and the steady clock); tests hand in a clock of their own whose time moves only when they say,
// so that a wait of seconds takes no time and its length is exact.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace k7310 {

// A timer of a clock: single-shot or repeating, started with an interval (a repeating one keeps it), stopped, and
// asked whether it runs. Its callback runs from the clock (the event loop, or a test's Advance), never from Start.
class ClockTimer {
 public:
  virtual ~ClockTimer() = default;
  // (Re)starts it: the first timeout `ms` from now; a repeating timer then every `ms`.
  virtual void Start(int ms) = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
};

class Clock {
 public:
  using Time = std::chrono::nanoseconds;  // since an arbitrary start, never going back

  virtual ~Clock() = default;
  virtual Time Now() const = 0;
  virtual std::unique_ptr<ClockTimer> MakeTimer(bool singleShot, std::function<void()> onTimeout) = 0;

  // Whole milliseconds (rounded up) until `due`; 0 once it has come.
  int MsUntil(Time due) const {
    const Time left = due - Now();
    if (left <= Time::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
  }
  Time In(int ms) const { return Now() + std::chrono::milliseconds(ms); }
};

// The event loop's clock (precise QTimers and the steady clock): the one every program uses.
Clock& EventLoopClock();

}  // namespace k7310
