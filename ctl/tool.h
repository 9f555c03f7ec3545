// One run of a k7310ctl command: its options, the link (a serial port or the USB processor), the device backend,
// the waits on the event loop that end when the backend signals, a deadline passes or the user interrupts (SIGINT,
// SIGTERM), and the steps every command shares (connect, await an operation, read back, search).
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ctl/http_connections.h"
#include "ctl/output.h"
#include "device/backend/device_search.h"
#include "backend/device_backend.h"
#include "link/hidapi_platform.h"
#include "link/serial_link.h"
#include "link/usb_link.h"
#include "presets/backend/group_actions.h"
#include "presets/backend/group_name_text.h"
#include "presets/backend/group_verify.h"

namespace k7310 {

inline constexpr int kDefaultTimeoutMs = 10000;
// A status reply takes some 30 ms at the line's pace; a unit that has not answered a poll by then never will.
inline constexpr int kQuietLimitMs = 500;

struct Options {
  QString port;
  bool usb = false;
  int id = 0;
  int maxId = 255;
  int timeoutMs = kDefaultTimeoutMs;
  bool verify = true;
  bool dryRun = false;  // put, restore: compare and print what would change, send nothing but the reads
  QString listen;  // serve: the address to listen on
  QStringList allowHosts;  // serve: more names a request's Host may give
  int idleMs = HttpServerOptions{}.idleMs;  // serve: a connection's time to send its next whole request
  std::string codePage = kDefaultGroupNameCodePage;  // of the group names on the wire
  int group = 0;  // show, edit: the group of an all-groups file (1..20), 0 for a one-group file
  // eq import: the channel's name, the group file read instead of a unit, the rate of the fit's biquads.
  QString eqChannel;
  QString eqGroupFile;
  QString eqRate;
  QStringList args;
};

// One run of a command: the links, the backend and the waits.
class Tool : public QObject {
 public:
  // Sets the interrupt handling up (a pipe the signal handlers write to, read on the event loop) and the backend.
  Tool(const Options& o, const Output& out);
  ~Tool() override;

  // Runs the event loop until `done` holds (checked whenever the backend signals), the deadline passes or the user
  // interrupts. True when it holds.
  bool WaitFor(const std::function<bool()>& done, int ms) {
    if (done()) return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(ms);
    wake_ = [&] {
      if (done() || interrupted_) loop.quit();
    };
    loop.exec();
    wake_ = nullptr;
    return done();
  }
  void Wake() {
    if (wake_) wake_();
  }
  bool Interrupted() const { return interrupted_; }

  // The link: the serial port of --port (or the only one listed), or the USB processor.
  int SetUp() {
    if (o_.usb) {
      platform_ = std::make_unique<HidapiPlatform>();
      usb_ = std::make_unique<UsbLink>(*platform_);
      connect(usb_.get(), &UsbLink::ProcessorTaken, this, [this] { Wake(); });
      backend_.SetUsbLink(usb_.get());
      backend_.SetPortSource([] { return QStringList{}; });
      backend_.Start();
      usb_->Start();
      if (!WaitFor([&] { return backend_.UsbInUse(); }, o_.timeoutMs)) {
        out_.Message(QStringLiteral("no K_7310 found on USB"));
        return kExitNoAnswer;
      }
      return kExitDone;
    }
    QString path = o_.port;
    if (path.isEmpty()) {
      const QStringList all = ListSerialPorts({});
      if (all.size() != 1) {
        out_.Message(all.isEmpty() ? QStringLiteral("no serial port: give one with --port")
                                   : QStringLiteral("several serial ports (%1): choose one with --port")
                                         .arg(all.join(QStringLiteral(", "))));
        return kExitUsage;
      }
      path = all[0];
    } else if (const QString why = PortRefusal(path); !why.isEmpty()) {
      out_.Message(QStringLiteral("%1: %2").arg(path, why));
      return kExitFailed;
    }
    path_ = path;
    backend_.SetPortSource([path] { return QStringList{path}; });
    backend_.Start();
    backend_.SelectPort(0);
    return kExitDone;
  }

  // Leaves the line as quiet as it found it: no new poll goes out, what waits to be sent goes, and the answer to the
  // last frame sent (a poll, a settings query the scan sent, a write's acknowledge) is waited for (briefly). Closed at
  // once, the port would leave that answer on its way to whoever opens the line next (the next run of this tool, or
  // this run's next connect), where its tail runs into the next reply and spoils it.
  void LeaveLineQuiet() {
    if (o_.usb || backend_.State() == ConnectionState::Disconnected) return;
    backend_.RestPoll();
    if (interrupted_) return;
    WaitFor([&] {
      return linkEnded_ ||
             (!backend_.ChangesPending() && (answeredSinceSend_ || sinceSend_.elapsed() >= kQuietLimitMs));
    }, 4 * kQuietLimitMs);
  }

  // Connects to unit `id` and waits for the handshake to end (the names have come).
  int Connect(int id) {
    if (backend_.State() != ConnectionState::Disconnected) {
      LeaveLineQuiet();
      backend_.Disconnect(true);
    }
    backend_.SelectDevice(id - 1);
    if (!o_.usb) backend_.SelectPort(0);
    linkEnded_ = false;
    const VerbResult r = backend_.Connect();
    if (r == VerbResult::NoLink && !o_.usb) return PortNotOpened();
    if (r != VerbResult::Queued) {
      out_.Message(QStringLiteral("cannot connect: %1").arg(QString::fromLatin1(VerbResultName(r))));
      return kExitFailed;
    }
    const bool up = WaitFor(
        [&] {
          return linkEnded_ || (backend_.State() == ConnectionState::Connected && !backend_.Handshake().Running());
        },
        o_.timeoutMs);
    if (!up || linkEnded_ || backend_.State() != ConnectionState::Connected) {
      if (!interrupted_) out_.Message(QStringLiteral("unit %1 does not answer").arg(id));
      backend_.Disconnect(true);
      return interrupted_ ? kExitFailed : kExitNoAnswer;
    }
    return kExitDone;
  }

  // Starts nothing itself: waits for an operation begun with `begun` to finish, showing its progress.
  int Await(Operation& op, VerbResult begun, const QString& what) {
    if (begun != VerbResult::Queued) {
      out_.Message(QStringLiteral("%1 could not start: %2").arg(what, QString::fromLatin1(VerbResultName(begun))));
      return kExitFailed;
    }
    const auto progress = connect(&op, &Operation::Progress, this, [&](int p) { out_.Progress(what, p); });
    // An operation has its own time-out; the deadline only guards against one that never ends.
    WaitFor([&] { return !op.Running(); }, 10 * 60 * 1000);
    disconnect(progress);
    out_.ProgressDone();
    if (op.Running()) {
      op.Cancel();
      WaitFor([&] { return !op.Running(); }, o_.timeoutMs);
      out_.Message(QStringLiteral("%1 interrupted").arg(what));
      return kExitFailed;
    }
    switch (op.Result()) {
      case Outcome::Done: return kExitDone;
      case Outcome::TimedOut:
      case Outcome::LinkLost:
        out_.Message(QStringLiteral("%1: no answer (%2)").arg(what, QString::fromLatin1(OutcomeName(op.Result()))));
        return kExitNoAnswer;
      default:
        out_.Message(QStringLiteral("%1 failed: %2 %3")
                         .arg(what, QString::fromLatin1(OutcomeName(op.Result())), op.Reason()));
        return kExitFailed;
    }
  }

  // Reads back the targets and compares; the differences go to `report` ("group N: field: sent .., unit holds ..").
  int Verify(std::vector<GroupReadBack::Target> targets, QJsonArray& report, const QString& unit) {
    GroupReadBack readBack(backend_);
    if (const int e = Await(readBack, readBack.Begin(std::move(targets)), QStringLiteral("read-back")); e) return e;
    bool same = true;
    for (std::size_t i = 0; i < readBack.Differences().size(); ++i) {
      const int group = readBack.Targets()[i].group;
      for (const FieldDifference& d : readBack.Differences()[i]) {
        same = false;
        const QString where = group == 0 ? QStringLiteral("active group") : QStringLiteral("group %1").arg(group);
        out_.Message(QStringLiteral("%1, %2: %3").arg(unit, where, QString::fromStdString(DescribeDifference(d))));
        report.append(QJsonObject{{QStringLiteral("group"), group},
                                  {QStringLiteral("field"), QString::fromStdString(d.field)},
                                  {QStringLiteral("sent"), QString::fromStdString(d.sent)},
                                  {QStringLiteral("held"), QString::fromStdString(d.held)}});
      }
    }
    return same ? kExitDone : kExitVerifyFailed;
  }

  // The answers of a search on the port: (port path, ID) in ID order.
  int Search(std::vector<std::pair<QString, int>>& found) {
    SearchHits hits;
    DeviceSearch::Plan plan = DeviceSearch::FullSearch();
    plan.lastIndex = o_.maxId - 1;
    DeviceSearch search(backend_, hits, plan);
    const bool started = search.Start();
    if (const int e = Await(search, started ? VerbResult::Queued : VerbResult::Busy, QStringLiteral("search")); e)
      return e;
    // The search passes over a port it cannot open; here it is the only one.
    if (!serial_.OpenError().isEmpty()) return PortNotOpened();
    for (const SearchEntry& e : ListSearchResults(hits, kFullListLast, kFullListLast))
      found.emplace_back(backend_.Ports().PathOf(e.port), e.deviceId);
    return kExitDone;
  }

  DeviceBackend& Backend() { return backend_; }
  const Options& Opt() const { return o_; }
  // A group name as text, in the code page of --code-page.
  QString NameText(std::span<const std::uint8_t> bytes) const { return DecodeGroupName(bytes, o_.codePage).trimmed(); }
  const Output& Out() const { return out_; }
  int Statuses() const { return statuses_; }
  int SettingsReplies() const { return settings_; }
  int StoreAcks() const { return storeAcks_; }
  int SentCount() const { return sent_; }
  bool LinkEndedSeen() const { return linkEnded_; }

 private:
  // Why the port of --port is none to open, or empty: it is missing, no device, or the system console.
  static QString PortRefusal(const QString& path) {
    if (!QFileInfo::exists(path)) return QStringLiteral("no such port");
    if (!IsCharacterDevice(path)) return QStringLiteral("not a serial device");
    if (!ListSerialPorts({path}).contains(path)) return QStringLiteral("the system console, never opened");
    return {};
  }
  // The port could not be opened: named with the reason (busy, no permission, gone).
  int PortNotOpened() {
    out_.Message(QStringLiteral("%1: %2").arg(path_, serial_.OpenError().isEmpty() ? QStringLiteral("cannot be opened")
                                                                                  : serial_.OpenError()));
    return kExitFailed;
  }

  Options o_;
  const Output& out_;
  QString path_;  // the serial port in use
  SerialLink serial_;
  std::unique_ptr<HidapiPlatform> platform_;
  std::unique_ptr<UsbLink> usb_;
  DeviceBackend backend_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void()> wake_;
  bool interrupted_ = false;
  bool linkEnded_ = false;
  int sent_ = 0, statuses_ = 0, settings_ = 0, storeAcks_ = 0;
  // Since the last frame went out, and whether the unit has answered since.
  QElapsedTimer sinceSend_;
  bool answeredSinceSend_ = true;
};
}  // namespace k7310
