/*
 * Calls the stored function once, after whichever comes first: the window's first paint or the
 * fallback timer. Both paths end in Run, which uses done_ to act only once, removes the filter,
 * stops the timer and schedules the object's deletion before making the call.
 */
#include "app/after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace k7310 {

AfterFirstPaint::AfterFirstPaint(QWidget* window, int fallbackMs, std::function<void()> then)
    : QObject(window), window_(window), then_(std::move(then)) {
  QCoreApplication::instance()->installEventFilter(this);
  fallback_.setSingleShot(true);
  connect(&fallback_, &QTimer::timeout, this, [this] { Run(); });
  fallback_.start(fallbackMs);
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == window_) {
    QCoreApplication::instance()->removeEventFilter(this);
    // Queued: the paint pass that this event belongs to ends first.
    QMetaObject::invokeMethod(this, [this] { Run(); }, Qt::QueuedConnection);
  }
  // Returns false, so the paint still reaches the widget.
  return false;
}

void AfterFirstPaint::Run() {
  if (done_) return;
  done_ = true;
  QCoreApplication::instance()->removeEventFilter(this);
  fallback_.stop();
  // Moved into a local so the call does not depend on the member while deletion is pending.
  const std::function<void()> then = std::move(then_);
  deleteLater();
  then();
}

}  // namespace k7310
