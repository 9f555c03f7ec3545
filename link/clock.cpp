/*
 * Supplies the event loop's clock: Now reads the steady clock, and each timer wraps a precise
 * QTimer whose timeout runs the stored callback.
 */
#include "link/clock.h"

#include <QTimer>

namespace k7310 {
namespace {

class EventLoopTimer : public ClockTimer {
 public:
  EventLoopTimer(bool singleShot, std::function<void()> onTimeout) : onTimeout_(std::move(onTimeout)) {
    timer_.setSingleShot(singleShot);
    timer_.setTimerType(Qt::PreciseTimer);
    // With timer_ as the context, the connection dies with the timer, so the lambda never runs on
    // a destroyed object.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      if (onTimeout_) onTimeout_();
    });
  }
  void Start(int ms) override { timer_.start(ms); }
  void Stop() override { timer_.stop(); }
  bool Active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> onTimeout_;
};

class EventLoop : public Clock {
 public:
  Time Now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
  std::unique_ptr<ClockTimer> MakeTimer(bool singleShot, std::function<void()> onTimeout) override {
    return std::make_unique<EventLoopTimer>(singleShot, std::move(onTimeout));
  }
};

}  // namespace

Clock& EventLoopClock() {
  // One shared instance, built on first call.
  static EventLoop clock;
  return clock;
}

}  // namespace k7310
