#include "link/serial_link.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTimer>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

namespace k7310 {

QStringList ConsoleDevicePaths() {
  QFile f(QStringLiteral("/sys/class/tty/console/active"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  // E.g. "tty0 ttyS0": the virtual terminals (tty<n>) are no serial ports; every other entry is kept out. (A plain
  // test rather than a regular expression: the list is read at start and every 3 s, and the expression engine would
  // be loaded and compiled for it.)
  const auto virtualTerminal = [](const QString& n) {
    if (n.size() <= 3 || !n.startsWith(QLatin1String("tty"))) return false;
    return std::all_of(n.begin() + 3, n.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
  };
  QStringList paths;
  for (const QString& n : QString::fromLatin1(f.readAll()).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (!virtualTerminal(n)) paths << QStringLiteral("/dev/") + n;
  return paths;
}

bool IsCharacterDevice(const QString& path) {
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  return ::stat(native.constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

QStringList ListSerialPorts(const QStringList& extraPaths) {
  const QStringList consoles = ConsoleDevicePaths();
  QStringList ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    const QString path = info.systemLocation();
    if (consoles.contains(path) || consoles.contains(QFileInfo(path).canonicalFilePath())) continue;
    ports << path;
  }
  // Extra paths must name a character device (a link to one will do), and never the console.
  for (const QString& p : extraPaths) {
    if (!IsCharacterDevice(p)) continue;
    if (consoles.contains(QFileInfo(p).canonicalFilePath()) || ports.contains(p)) continue;
    ports << p;
  }
  std::sort(ports.begin(), ports.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return ports;
}

SerialLink::SerialLink(Clock& clock, QObject* parent)
    : Link(parent), pause_(clock.MakeTimer(true, [this] { ReadPending(); })) {
  connect(&port_, &QSerialPort::readyRead, this, [this] { Notified(); });
  connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { Failed(e); });
}

SerialLink::~SerialLink() { Close(); }

bool SerialLink::Open(const QString& path) {
  Close();
  vanished_ = false;
  openError_.clear();
  // QSerialPort reads a name without a leading slash as one under /dev/, and locks a port under the name it was
  // given (a lock file in /var/lock): the device's own path serves both.
  const QString device = QFileInfo(path).canonicalFilePath();
  port_.setPortName(device.isEmpty() ? QFileInfo(path).absoluteFilePath() : device);
  port_.setReadBufferSize(kQueueBytes);
  if (!port_.open(QIODevice::ReadWrite)) {
    openError_ = OpenFailure(device.isEmpty() ? path : device);
    return false;
  }
  const bool ok = port_.setBaudRate(9600) && port_.setDataBits(QSerialPort::Data8) &&
                  port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop);
  if (!ok) {
    openError_ = QStringLiteral("the line settings did not take: %1").arg(port_.errorString());
    port_.close();
    return false;
  }
  port_.clear();
  return true;
}

QString SerialLink::OpenFailure(const QString& device) const {
  switch (port_.error()) {
    case QSerialPort::DeviceNotFoundError: return QStringLiteral("no such port");
    case QSerialPort::PermissionError: {
      // Qt reports a lock held by another program (its lock file, or the exclusive mode a holder set) and a device
      // this user may not open alike; only the second is also refused by access().
      const QByteArray native = QFile::encodeName(device);
      if (::access(native.constData(), R_OK | W_OK) == 0)
        return QStringLiteral("port busy: another program has it open");
      return QStringLiteral("no permission to open it");
    }
    default: return port_.errorString();
  }
}

void SerialLink::Close() {
  pause_->Stop();
  if (port_.isOpen()) {
    DrainOutput();
    port_.clear();
    port_.close();
  }
}

void SerialLink::DrainOutput() {
  // The close purges the port: a frame written a moment ago is let out first (20 bytes take about 21 ms at 9600
  // baud), but never for longer than 50 ms, whatever the other end does.
  const int fd = static_cast<int>(port_.handle());
  if (fd < 0) return;
  QElapsedTimer clock;
  clock.start();
  int pending = 0;
  while (::ioctl(fd, TIOCOUTQ, &pending) == 0 && pending > 0 && clock.elapsed() < kDrainMs) ::usleep(1000);
}

bool SerialLink::Write(const Bytes& frame) {
  if (frame.empty()) return true;
  if (!port_.isOpen()) return false;
  const qint64 n = port_.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
  if (n != static_cast<qint64>(frame.size())) {
    port_.close();
    return false;
  }
  // The frame leaves now, so a following wait or close cannot hold it back. The line may refuse it only now: a
  // gone device closes the port (Failed) and any other write error closes it here; either way the write failed.
  if (!port_.flush() && port_.isOpen() && port_.error() == QSerialPort::WriteError) port_.close();
  return port_.isOpen();
}

void SerialLink::Notified() {
  // One notification at a time: while a read is due or its parser run is still going (a dialog it opened runs a
  // nested event loop), further arrivals wait for it.
  if (!pause_->Active() && !handing_) pause_->Start(kReceivePauseMs);
}

void SerialLink::TakeArrived() {
  // Not from inside a hand-over (the parser's run is still going), and never waiting: only what is there.
  if (!port_.isOpen() || handing_) return;
  port_.waitForReadyRead(0);
  ReadPending();
}

void SerialLink::ReadPending() {
  if (!port_.isOpen()) return;
  const QByteArray data = port_.read(kMaxReadBytes);
  if (!data.isEmpty()) {
    const std::string hex = ToHexText(std::span(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                static_cast<std::size_t>(data.size())));
    handing_ = true;
    emit Arrived(hex);
    handing_ = false;
  }
  // Bytes that arrived during the pause or beyond the 1024 of this read make the next notification.
  if (port_.isOpen() && port_.bytesAvailable() > 0) pause_->Start(kReceivePauseMs);
}

void SerialLink::Failed(QSerialPort::SerialPortError error) {
  if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) return;
  // A hang-up reports ReadError over and over: close at the first one and report the port as gone, once.
  if (port_.isOpen()) port_.close();
  pause_->Stop();
  if (vanished_) return;
  vanished_ = true;
  QTimer::singleShot(0, this, [this] { emit Vanished(); });
}

}  // namespace k7310
