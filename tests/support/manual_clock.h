// A clock for tests whose time moves only by Advance: due timers fire in time order (equal times in the order they
// were started), each callback seeing Now() at its own due time. A wait of seconds takes no time, and what a test
// sees happen at a moment happens exactly then.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "link/clock.h"

namespace k7310::test {

class ManualClock : public Clock {
 public:
  ManualClock() = default;
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;
  ~ManualClock() override {
    for (Entry* e : timers_) e->clock = nullptr;
  }

  Time Now() const override { return now_; }
  std::int64_t NowMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(now_).count(); }

  std::unique_ptr<ClockTimer> MakeTimer(bool singleShot, std::function<void()> onTimeout) override {
    return std::make_unique<Entry>(*this, singleShot, std::move(onTimeout));
  }

  // Moves time on by `ms`, firing every timer that comes due on the way (and the ones those start, when they come
  // due before the end).
  void Advance(std::int64_t ms) {
    const Time end = now_ + std::chrono::milliseconds(ms);
    while (Entry* next = NextDue(end)) {
      // A timer overdue after a stall fires late, as on a busy event loop.
      now_ = std::max(now_, next->due);
      if (next->singleShot) {
        next->active = false;
      } else {
        // A repeating timer of no interval comes again a millisecond on (it never fires twice at one moment).
        next->due += std::max<Time>(next->interval, std::chrono::milliseconds(1));
        next->order = ++started_;
      }
      // A callback may stop, start or destroy any timer (its own too): the copy keeps the callback alive.
      const std::function<void()> fire = next->onTimeout;
      ++fired_;
      if (fire) fire();
    }
    now_ = std::max(now_, end);
  }
  // Moves time to the next due timer and fires it (and every other one due then); false when no timer runs.
  bool AdvanceToNext() {
    const std::int64_t ms = MsToNext();
    if (ms < 0) return false;
    Advance(ms);
    return true;
  }
  // Moves time on from one due timer to the next until `done` holds (checked at every moment something fired), for
  // at most `limitMs`: true when it held. Nothing else runs meanwhile (no queued signal): for parts that live on the
  // clock alone.
  bool AdvanceUntil(const std::function<bool()>& done, std::int64_t limitMs) {
    const Time end = now_ + std::chrono::milliseconds(limitMs);
    while (!done()) {
      const std::int64_t ms = MsToNext();
      if (ms < 0 || now_ + std::chrono::milliseconds(ms) > end) {
        Advance(std::chrono::duration_cast<std::chrono::milliseconds>(end - now_).count());
        return done();
      }
      Advance(ms);
    }
    return true;
  }
  // Called from a timer's callback: the event loop is busy for `ms` (time moves on, nothing fires meanwhile; what
  // came due fires late, in the order of its due times).
  void Stall(std::int64_t ms) { now_ += std::chrono::milliseconds(ms); }
  // Milliseconds until the next timer is due, or -1 when none runs.
  std::int64_t MsToNext() const {
    const Entry* next = NextDue(Time::max());
    if (!next) return -1;
    return std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(next->due - now_).count());
  }
  int ActiveTimers() const {
    return static_cast<int>(std::count_if(timers_.begin(), timers_.end(), [](const Entry* e) { return e->active; }));
  }
  std::int64_t Fired() const { return fired_; }

 private:
  struct Entry : ClockTimer {
    Entry(ManualClock& c, bool single, std::function<void()> cb)
        : clock(&c), singleShot(single), onTimeout(std::move(cb)) {
      clock->timers_.push_back(this);
    }
    ~Entry() override {
      if (clock) std::erase(clock->timers_, this);
    }
    void Start(int ms) override {
      if (!clock) return;
      interval = std::chrono::milliseconds(std::max(ms, 0));
      due = clock->now_ + interval;
      order = ++clock->started_;
      active = true;
    }
    void Stop() override { active = false; }
    bool Active() const override { return active; }

    ManualClock* clock;
    bool singleShot;
    std::function<void()> onTimeout;
    bool active = false;
    Time interval{};
    Time due{};
    std::uint64_t order = 0;
  };

  Entry* NextDue(Time end) const {
    Entry* best = nullptr;
    for (Entry* e : timers_) {
      if (!e->active || e->due > end) continue;
      if (!best || e->due < best->due || (e->due == best->due && e->order < best->order)) best = e;
    }
    return best;
  }

  Time now_{};
  std::uint64_t started_ = 0;
  std::int64_t fired_ = 0;
  std::vector<Entry*> timers_;
};

}  // namespace k7310::test
