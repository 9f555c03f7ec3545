// Runs a function once the window's first paint has ended, so that what the first paint does not show can be built
// after it and the window is on the screen sooner.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace k7310 {

// Calls then() once: back in the event loop after the first paint event that reaches the window or one of its
// children (a window covered by its children may never be painted itself), or after fallbackMs when nothing has
// been painted by then (a window that starts minimised, a display that never exposes it). Lives as long as the window
// or until then() has run.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* window, int fallbackMs, std::function<void()> then);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Run();

  QWidget* window_;
  std::function<void()> then_;
  QTimer fallback_;
  bool done_ = false;
};

}  // namespace k7310
