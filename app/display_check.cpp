#include "app/display_check.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace k7310 {
namespace {

struct Held {
  QtMsgType type;
  QByteArray category, file, function;
  int line;
  QString message;
};

std::mutex heldLock;
std::vector<Held> held;
QtMessageHandler previous = nullptr;
QByteArray noDisplayLine;

void HoldOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    // Qt could not start any platform; what it would print after this is abort().
    std::fputs(noDisplayLine.constData(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  const std::lock_guard lock(heldLock);
  held.push_back({type, context.category, context.file, context.function, context.line, message});
}

// What the program says when it cannot show its window (after its name). platform is the one asked for
// (QT_QPA_PLATFORM), empty for Qt's default.
QString NoDisplayText(const QString& platform) {
  const QByteArray x = qgetenv("DISPLAY");
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  const bool windowSystem =
      platform.isEmpty() || platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
  QString why;
  if (!windowSystem)
    why = QStringLiteral("the platform \"%1\" could not be started").arg(platform);
  else if (x.isEmpty() && wayland.isEmpty())
    why = QStringLiteral("DISPLAY is not set");
  else
    why = QStringLiteral("the display \"%1\" could not be reached")
              .arg(QString::fromLocal8Bit(x.isEmpty() ? wayland : x));
  return QStringLiteral("needs a display, and %1 (or run it with QT_QPA_PLATFORM=offscreen)").arg(why);
}

}  // namespace

DisplayCheck::DisplayCheck(const QString& program) {
  // The command line takes no -platform option: the platform Qt tries is QT_QPA_PLATFORM's or its default.
  const QString platform = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
  noDisplayLine = (program + QStringLiteral(": ") + NoDisplayText(platform) + QLatin1Char('\n')).toLocal8Bit();
  previous = qInstallMessageHandler(HoldOrEnd);
}

DisplayCheck::~DisplayCheck() { Passed(); }

void DisplayCheck::Passed() {
  if (!previous) return;
  qInstallMessageHandler(previous);
  previous = nullptr;
  std::vector<Held> messages;
  {
    const std::lock_guard lock(heldLock);
    messages.swap(held);
  }
  for (const Held& m : messages) {
    const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                     m.function.isNull() ? nullptr : m.function.constData(),
                                     m.category.isNull() ? nullptr : m.category.constData());
    qt_message_output(m.type, context, m.message);
  }
}

}  // namespace k7310
