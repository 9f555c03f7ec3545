#include "ctl/commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

#include "ctl/api_token.h"
#include "ctl/arguments.h"
#include "ctl/files.h"
#include "ctl/output.h"
#include "ctl/http_api.h"
#include "ctl/unit_json.h"
#include "device/backend/device_search.h"
#include "device/backend/id_assignment.h"
#include "link/device_backend.h"
#include "link/hidapi_platform.h"
#include "link/serial_link.h"
#include "link/usb_link.h"
#include "protocol/frame.h"
#include "presets/backend/group_actions.h"
#include "presets/backend/group_name_text.h"
#include "presets/backend/group_restore.h"
#include "presets/backend/group_verify.h"
#include "presets/group_file.h"

namespace k7310 {
namespace {

constexpr int kDefaultTimeoutMs = 10000;
// A status reply takes some 30 ms at the line's pace; a unit that has not answered a poll by then never will.
constexpr int kQuietLimitMs = 500;

// --- SIGINT and SIGTERM: a byte down a pipe, read on the event loop ----------------------------------------------
int interruptPipe[2] = {-1, -1};
void OnSignal(int) {
  const char b = 1;
  [[maybe_unused]] const auto n = ::write(interruptPipe[1], &b, 1);
}
// Without SA_RESTART (which std::signal sets): a system call blocked when the signal comes ends with EINTR instead of
// going back to waiting, so no wait outside the event loop outlasts a Ctrl-C or a SIGTERM.
void HandleSignal(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(signal, &action, nullptr);
}

struct Command {
  const char* name;
  const char* args;  // positional arguments for the usage line
  const char* about;
  bool id;           // takes --id N
  bool verify;       // takes --no-verify
  bool search;       // takes --max-id
  int minArgs, maxArgs;
};

const Command kCommands[] = {
    {"ports", "", "List the serial ports (the system console is never listed).", false, false, false, 0, 0},
    {"search", "", "Find the units on the serial port: every ID answering a status query.", false, false, true, 0,
     0},
    {"status", "", "Temperature, attenuation, settings, the active group's name and the channel values of one unit.",
     true, false, false, 0, 0},
    {"get", "[FILE]", "Read the unit's active group: as a group file (written atomically) or on stdout.", true, false,
     false, 0, 1},
    {"put", "FILE", "Upload a group file into the unit's active set, then read it back and compare.", true, true,
     false, 1, 1},
    {"recall", "GROUP", "Load a stored group: Usr0..Usr3, Pre4..Pre7, or 1..8 (1 = Usr0).", true, false, false, 1, 1},
    {"store", "GROUP NAME", "Store the active set as GROUP (Usr0..Pre7 or 1..8) under NAME.", true, false, false, 2,
     2},
    {"backup", "DIR", "Search the port; save every unit's 20 groups and its active group into DIR, with index.json.",
     false, false, true, 1, 1},
    {"restore", "DIR",
     "Restore every unit of DIR/index.json (or only --id N): the groups with their names, then the active group; "
     "all read back and compared.",
     false, true, false, 1, 1},
    {"set-id", "NEW", "Give the unit a new device ID (1..255).", true, false, false, 1, 1},
    {"set", "WHAT ...",
     "Change one setting: gain high|mid|low DB; mute high|mid|low on|off; polarity high|mid|low|main "
     "normal|inverted; volume 0..301; delay high|mid|low|main STEPS|MSms; limiter high|mid|low "
     "threshold|attack|release ITEM; btl 0..3; recoup on|off.",
     true, false, false, 2, 4},
    {"watch", "", "One status line a second until interrupted (Ctrl-C).", true, false, false, 0, 0},
    {"serve", "",
     "Serve the unit over a local HTTP/JSON API (docs/http-api.md) until interrupted; 127.0.0.1:7310 unless "
     "--listen names another address.",
     true, false, false, 0, 0},
};

const Command* FindCommand(const QString& name) {
  for (const Command& c : kCommands)
    if (name == QLatin1String(c.name)) return &c;
  return nullptr;
}

QString GeneralUsage() {
  QString s = QStringLiteral(
      "Usage: k7310ctl COMMAND [options] [arguments]\n"
      "Controls K_7310 units over a serial port (or USB with --usb) from the command line.\n\nCommands:\n");
  for (const Command& c : kCommands)
    s += QStringLiteral("  %1 %2\n").arg(QString::fromLatin1(c.name), -8).arg(QString::fromLatin1(c.about));
  s += QStringLiteral(
      "\n'k7310ctl COMMAND --help' shows a command's options. Exit codes: 0 done, 1 failed, 2 usage, 3 no answer,\n"
      "4 verification failed.\n");
  return s;
}

struct Options {
  QString port;
  bool usb = false;
  int id = 0;
  int maxId = 255;
  int timeoutMs = kDefaultTimeoutMs;
  bool verify = true;
  QString listen;  // serve: the address to listen on
  QStringList allowHosts;  // serve: more names a request's Host may give
  int idleMs = HttpServerOptions{}.idleMs;  // serve: a connection's time to send its next whole request
  std::string codePage = kDefaultGroupNameCodePage;  // of the group names on the wire
  QStringList args;
};

// One run of a command: the links, the backend and the waits.
class Tool : public QObject {
 public:
  Tool(const Options& o, const Output& out) : o_(o), out_(out) {
    // Without the pipe Ctrl-C could not end a command cleanly: refuse to start rather than run without it.
    if (::pipe(interruptPipe) != 0) {
      std::fprintf(stderr, "k7310ctl: cannot set up the interrupt handling: %s\n", std::strerror(errno));
      std::exit(1);
    }
    notifier_ = std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
      char b;
      [[maybe_unused]] const auto n = ::read(interruptPipe[0], &b, 1);
      interrupted_ = true;
      Wake();
    });
    HandleSignal(SIGINT, OnSignal);
    HandleSignal(SIGTERM, OnSignal);
    backend_.SetSerialLink(&serial_);
    connect(&backend_, &DeviceBackend::StateChanged, this, [this] { Wake(); });
    connect(&backend_, &DeviceBackend::Disconnected, this, [this] { Wake(); });
    connect(&backend_, &DeviceBackend::LinkEnded, this, [this](LinkEnd, bool) {
      linkEnded_ = true;
      Wake();
    });
    connect(&backend_, &DeviceBackend::Sent, this, [this] {
      ++sent_;
      Wake();
    });
    connect(&backend_, &DeviceBackend::StatusReceived, this, [this] {
      ++statuses_;
      Wake();
    });
    connect(&backend_, &DeviceBackend::DeviceSettingsReceived, this, [this] {
      ++settings_;
      Wake();
    });
    connect(&backend_, &DeviceBackend::StoreAcknowledged, this, [this] {
      ++storeAcks_;
      Wake();
    });
    connect(&backend_.Runner(), &OperationRunner::OperationEnded, this, [this] { Wake(); });
  }
  ~Tool() override {
    backend_.Disconnect(true);
    backend_.SetSerialLink(nullptr);
    backend_.SetUsbLink(nullptr);
    HandleSignal(SIGINT, SIG_DFL);
    HandleSignal(SIGTERM, SIG_DFL);
    notifier_.reset();
    ::close(interruptPipe[0]);
    ::close(interruptPipe[1]);
  }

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

  // Leaves the line as quiet as it found it: no new poll goes out, and the answer to one already sent is waited
  // for (briefly). Closed at once, the port would leave that answer on its way to whoever opens the line next (the
  // next run of this tool, or this run's next connect), where its tail runs into the next reply and spoils it.
  void LeaveLineQuiet() {
    if (o_.usb || backend_.State() == ConnectionState::Disconnected) return;
    const bool answerDue = backend_.AnswerDue();
    backend_.RestPoll();
    if (!answerDue || interrupted_) return;
    const int statuses = statuses_;
    WaitFor([&] { return statuses_ > statuses || linkEnded_; }, kQuietLimitMs);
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
};

// --- Files ---------------------------------------------------------------------------------------------------------

// The text of a group file: regular files only, no further than the longest a group file can be (one byte more
// tells the check that it is longer). Null on failure (the message is out).
std::optional<std::string> ReadGroupFileText(const Output& out, const QString& path) {
  const FileBytes read = ReadRegularFile(path, static_cast<qint64>(kGroupFileReadLimit) + 1);
  if (!read.error.isEmpty()) {
    out.Message(QStringLiteral("%1: %2").arg(path, read.error));
    return std::nullopt;
  }
  return read.bytes.toStdString();
}

// A group file's text or an all-groups file's, checked as the window checks it. Empty on failure (the message is
// out).
std::vector<std::string> CheckedBlocks(const Output& out, const QString& path, const std::string& text,
                                       bool allGroups) {
  FileDamage damage;
  if (allGroups) {
    CheckedAllGroupsFile c = CheckAllGroupsFile(text);
    if (c.result == FileCheck::Ok) return c.blocks;
    damage = c.damage;
  } else {
    CheckedGroupFile c = CheckGroupFile(text);
    if (c.result == FileCheck::Ok) return {c.block};
    damage = c.damage;
  }
  // An empty file has no line to name.
  const std::string why = damage.kind == FileDamage::Kind::None ? std::string("empty") : DescribeDamage(damage);
  out.Message(QStringLiteral("%1: File damaged. (%2)").arg(path, QString::fromStdString(why)));
  return {};
}

std::vector<std::string> ReadBlocks(const Output& out, const QString& path, bool allGroups) {
  const std::optional<std::string> text = ReadGroupFileText(out, path);
  return text ? CheckedBlocks(out, path, *text, allGroups) : std::vector<std::string>{};
}

bool WriteBlocks(const Output& out, const QString& path, std::span<const std::string> blocks) {
  const std::string text = GroupFileText(blocks);
  const QString error = WriteRegularFile(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  if (!error.isEmpty()) out.Message(QStringLiteral("%1: %2").arg(path, error));
  return error.isEmpty();
}

QString UnitFile(int id, const char* kind) { return QStringLiteral("unit-%1-%2.txt").arg(id).arg(QLatin1String(kind)); }

// --- Commands ------------------------------------------------------------------------------------------------------

int Ports(Tool& t) {
  const QStringList ports = ListSerialPorts({});
  QJsonArray list;
  for (const QString& p : ports) list.append(p);
  t.Out().Result(QJsonObject{{QStringLiteral("ports"), list}}, ports.join(QLatin1Char('\n')));
  return kExitDone;
}

int SearchCommand(Tool& t) {
  if (t.Opt().usb) {
    t.Out().Message(QStringLiteral("search runs on serial ports, not over USB"));
    return kExitUsage;
  }
  std::vector<std::pair<QString, int>> found;
  if (const int e = t.Search(found)) return e;
  QJsonArray units;
  QStringList lines;
  for (const auto& [port, id] : found) {
    units.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("port"), port}});
    lines << QStringLiteral("%1 ID %2").arg(port).arg(id);
  }
  t.Out().Result(QJsonObject{{QStringLiteral("units"), units}}, lines.isEmpty() ? QStringLiteral("no unit found")
                                                                               : lines.join(QLatin1Char('\n')));
  return kExitDone;
}

QString HumanStatus(const QJsonObject& s) {
  const QJsonObject settings = s[QStringLiteral("settings")].toObject();
  const int last = settings[QStringLiteral("lastLoadedGroup")].toInt();
  QString group = last >= 1 && last <= kGroupItems ? GroupItemName(last - 1) : QStringLiteral("-");
  if (!s[QStringLiteral("activeGroupName")].isNull())
    group += QStringLiteral(" \"%1\"").arg(s[QStringLiteral("activeGroupName")].toString());
  const QJsonValue temp = s[QStringLiteral("temperature")];
  return QStringLiteral("ID %1  temperature %2  attenuation %3 dB  group %4  threshold %5  BTL %6  recoup %7")
      .arg(s[QStringLiteral("id")].toInt())
      .arg(temp.isObject() ? temp[QStringLiteral("text")].toString() : QStringLiteral("-"))
      .arg(s[QStringLiteral("attenuationDb")].isNull() ? QStringLiteral("-")
                                                       : QString::number(s[QStringLiteral("attenuationDb")].toInt()))
      .arg(group)
      .arg(settings[QStringLiteral("tempThreshold")].toInt())
      .arg(settings[QStringLiteral("btlMode")].toInt())
      .arg(settings[QStringLiteral("recoup")].toBool() ? QStringLiteral("on") : QStringLiteral("off"));
}

int Status(Tool& t) {
  UnitReadings readings(t.Backend());
  if (const int e = t.Connect(t.Opt().id)) return e;
  const int settings = t.SettingsReplies();
  t.Backend().RequestDeviceSettings();
  if (!t.WaitFor([&] { return t.LinkEndedSeen() || (readings.Last().has_value() && t.SettingsReplies() > settings); },
                 t.Opt().timeoutMs) ||
      t.LinkEndedSeen()) {
    t.Out().Message(QStringLiteral("unit %1 does not answer").arg(t.Opt().id));
    return kExitNoAnswer;
  }
  const QJsonObject s = UnitSnapshot(t.Backend(), readings, t.Opt().codePage);
  // The status line, then one line a channel (watch keeps to the status line).
  QStringList lines{HumanStatus(s)};
  for (int c = 0; c < kChannelCount; ++c) lines << QStringLiteral("  ") + ChannelValues(t.Backend(), c);
  t.Out().Result(s, lines.join(QLatin1Char('\n')));
  return kExitDone;
}

int Watch(Tool& t) {
  UnitReadings readings(t.Backend());
  if (const int e = t.Connect(t.Opt().id)) return e;
  // A line a second: JSON comes one compact object a line, whichever of json and jsonl was asked for.
  const Output lines(t.Out().Mode() == Format::Human ? Format::Human : Format::Jsonl);
  QTimer tick;
  tick.setInterval(1000);
  bool lost = false;  // stdout took no more (the write error is told at its close)
  QObject::connect(&tick, &QTimer::timeout, &t, [&] {
    if (!readings.Last().has_value()) return;
    QJsonObject s = UnitSnapshot(t.Backend(), readings, t.Opt().codePage);
    lost = !lines.Result(s, HumanStatus(s));
    if (lost) t.Wake();
  });
  tick.start();
  t.WaitFor([&] { return t.LinkEndedSeen() || lost; }, std::numeric_limits<int>::max());
  if (lost) return kExitFailed;
  if (t.Interrupted()) return kExitDone;
  t.Out().Message(QStringLiteral("unit %1 stopped answering").arg(t.Opt().id));
  return kExitNoAnswer;
}

int Get(Tool& t) {
  QString path = t.Opt().args.value(0);
  // A target that is no regular file is refused before the unit is asked (and again when the file is written).
  if (const QString why = path.isEmpty() ? QString() : RegularFileRefusal(path, true); !why.isEmpty()) {
    t.Out().Message(QStringLiteral("%1: %2; get writes a regular file or stdout").arg(path, why));
    return kExitFailed;
  }
  if (const int e = t.Connect(t.Opt().id)) return e;
  ActiveGroupSave save(t.Backend());
  bool written = true;
  // The file is written when the block comes, while the link is still quiet.
  QObject::connect(&save, &ActiveGroupSave::BlockReady, &t, [&](const std::string& block) {
    if (!path.isEmpty()) written = WriteBlocks(t.Out(), path, std::span<const std::string>(&block, 1));
  });
  if (const int e = t.Await(save, save.Begin(), QStringLiteral("get"))) return e;
  if (!written) return kExitFailed;
  const std::string& block = save.Block();
  if (path.isEmpty()) {
    const std::string text = GroupFileText(std::span<const std::string>(&block, 1));
    // A write error is told, and fails the run, at stdout's close.
    t.Out().Raw(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    return kExitDone;
  }
  t.Out().Result(QJsonObject{{QStringLiteral("id"), t.Opt().id}, {QStringLiteral("file"), path}},
                 QStringLiteral("active group of unit %1 written to %2").arg(t.Opt().id).arg(path));
  return kExitDone;
}

int Put(Tool& t) {
  const QString path = t.Opt().args[0];
  const std::optional<std::string> text = ReadGroupFileText(t.Out(), path);
  if (!text) return kExitFailed;
  // A file of all 20 stored groups: put uploads one group, so the user is sent to restore.
  if (CheckAllGroupsFile(*text).result == FileCheck::Ok) {
    t.Out().Message(QStringLiteral("%1 holds all 20 stored groups; put uploads one group into the active set. Use "
                                   "restore for all groups (k7310ctl restore --help)")
                        .arg(path));
    return kExitUsage;
  }
  const std::vector<std::string> blocks = CheckedBlocks(t.Out(), path, *text, false);
  if (blocks.empty()) return kExitFailed;
  if (const int e = t.Connect(t.Opt().id)) return e;
  ActiveGroupUpload upload(t.Backend());
  if (const int e = t.Await(upload, upload.Begin(blocks[0]), QStringLiteral("upload"))) return e;
  QJsonArray differences;
  int e = kExitDone;
  if (t.Opt().verify) e = t.Verify({{0, blocks[0]}}, differences, QStringLiteral("unit %1").arg(t.Opt().id));
  if (e != kExitDone && e != kExitVerifyFailed) return e;
  t.Out().Result(QJsonObject{{QStringLiteral("id"), t.Opt().id},
                             {QStringLiteral("file"), path},
                             {QStringLiteral("verified"), t.Opt().verify && e == kExitDone},
                             {QStringLiteral("differences"), differences}},
                 e == kExitDone ? QStringLiteral("uploaded %1 to unit %2%3")
                                      .arg(path)
                                      .arg(t.Opt().id)
                                      .arg(t.Opt().verify ? QStringLiteral(", read back: the same") : QString())
                                : QStringLiteral("unit %1 does not hold what was sent").arg(t.Opt().id));
  return e;
}

int Recall(Tool& t) {
  const auto item = ParseGroupItem(t.Opt().args[0]);
  if (!item) {
    t.Out().Message(QStringLiteral("GROUP is Usr0..Usr3, Pre4..Pre7 or 1..8"));
    return kExitUsage;
  }
  if (const int e = t.Connect(t.Opt().id)) return e;
  GroupRecall recall(t.Backend());
  if (const int e = t.Await(recall, recall.Begin(*item), QStringLiteral("recall"))) return e;
  const QString name = t.NameText(t.Backend().Session().GroupName[static_cast<std::size_t>(*item)]);
  t.Out().Result(QJsonObject{{QStringLiteral("id"), t.Opt().id},
                             {QStringLiteral("group"), GroupItemName(*item)},
                             {QStringLiteral("name"), name}},
                 QStringLiteral("unit %1 recalled %2 \"%3\"").arg(t.Opt().id).arg(GroupItemName(*item), name));
  return kExitDone;
}

// NAME without the blanks around it, which the store drops.
QString WithoutBlanks(const QString& name) {
  qsizetype first = 0, last = name.size();
  while (first < last && name[first] == QLatin1Char(' ')) ++first;
  while (last > first && name[last - 1] == QLatin1Char(' ')) --last;
  return name.mid(first, last - first);
}

// Why NAME cannot be a group name in the code page (empty when it can): a character outside the rule, or more
// bytes than a typed name takes.
QString NameRuleBroken(const QString& name, const std::string& codePage) {
  switch (CheckNameInput(name, WithoutBlanks(name), codePage)) {
    case NameRefusal::None:
      return {};
    case NameRefusal::Character: {
      QString outside;
      for (const char32_t ch : name.toUcs4())
        if (!NameTakes(ch, codePage) && !outside.contains(QString::fromUcs4(&ch, 1)))
          outside += QString::fromUcs4(&ch, 1);
      return QStringLiteral("NAME: \"%1\" is not taken: a group name takes printable ASCII (space to ~), and with a "
                            "double-byte --code-page such as GBK its characters too")
          .arg(outside);
    }
    default:
      return QStringLiteral("NAME takes at most %1 bytes in %2")
          .arg(kTypedGroupNameBytes)
          .arg(QString::fromStdString(codePage));
  }
}

int Store(Tool& t) {
  const auto item = ParseGroupItem(t.Opt().args[0]);
  if (!item) {
    t.Out().Message(QStringLiteral("GROUP is Usr0..Usr3, Pre4..Pre7 or 1..8"));
    return kExitUsage;
  }
  // NAME is typed: the window's rule for what a user puts into a name, checked before the port is opened.
  const QString& typed = t.Opt().args[1];
  if (const QString why = NameRuleBroken(typed, t.Opt().codePage); !why.isEmpty()) {
    t.Out().Message(QStringLiteral("%1 (k7310ctl store --help)").arg(why));
    return kExitUsage;
  }
  if (const int e = t.Connect(t.Opt().id)) return e;
  GroupStore store(t.Backend());
  const int acks = t.StoreAcks();
  // A name as the unit holds it goes back as the bytes it came from.
  const NameBytes bytes =
      EncodeGroupName(WithoutBlanks(typed), t.Backend().Session().GroupName[static_cast<std::size_t>(*item)],
                      t.Opt().codePage);
  if (bytes.refusal != NameRefusal::None) {  // the rule above lets none through; never store an empty name instead
    t.Out().Message(QStringLiteral("NAME cannot be stored in %1").arg(QString::fromStdString(t.Opt().codePage)));
    return kExitUsage;
  }
  if (const int e = t.Await(store, store.Begin(*item, bytes.bytes), QStringLiteral("store")))
    return e;
  if (!t.WaitFor([&] { return store.Acknowledged() || t.StoreAcks() > acks || t.LinkEndedSeen(); },
                 t.Opt().timeoutMs) ||
      t.LinkEndedSeen()) {
    t.Out().Message(QStringLiteral("unit %1 did not acknowledge the store").arg(t.Opt().id));
    return kExitNoAnswer;
  }
  const std::string& sent = store.Name();
  const QString name = t.NameText(std::span(reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size()));
  t.Out().Result(QJsonObject{{QStringLiteral("id"), t.Opt().id},
                             {QStringLiteral("group"), GroupItemName(*item)},
                             {QStringLiteral("name"), name}},
                 QStringLiteral("unit %1 stored %2 \"%3\"").arg(t.Opt().id).arg(GroupItemName(*item), name));
  return kExitDone;
}

int SetId(Tool& t) {
  bool ok = false;
  const int id = t.Opt().args[0].toInt(&ok);
  if (!ok || id < 1 || id > 255) {
    t.Out().Message(QStringLiteral("NEW is a device ID 1..255"));
    return kExitUsage;
  }
  if (const int e = t.Connect(t.Opt().id)) return e;
  IdAssignment assign(t.Backend());
  if (const int e = t.Await(assign, assign.Begin(id), QStringLiteral("set-id"))) return e;
  t.Out().Result(QJsonObject{{QStringLiteral("id"), t.Opt().id}, {QStringLiteral("newId"), id}},
                 QStringLiteral("unit %1 is now unit %2").arg(t.Opt().id).arg(id));
  return kExitDone;
}

int Set(Tool& t) {
  QString error;
  const auto change = ParseSetChange(t.Opt().args, error);
  if (!change) {
    t.Out().Message(error);
    return kExitUsage;
  }
  if (const int e = t.Connect(t.Opt().id)) return e;
  const VerbResult r = ApplySetChange(t.Backend(), *change);
  if (r != VerbResult::Queued) {
    t.Out().Message(QStringLiteral("the unit did not take it: %1").arg(QString::fromLatin1(VerbResultName(r))));
    return r == VerbResult::Refused ? kExitUsage : kExitFailed;
  }
  // Done when the frame has gone and the unit answered the poll after it.
  int statusesAfter = -1;
  const bool done = t.WaitFor(
      [&] {
        if (t.LinkEndedSeen()) return true;
        if (statusesAfter < 0 && !t.Backend().ChangesPending())
          statusesAfter = t.Statuses();
        return statusesAfter >= 0 && t.Statuses() > statusesAfter;
      },
      t.Opt().timeoutMs);
  if (!done || t.LinkEndedSeen()) {
    t.Out().Message(QStringLiteral("unit %1 does not answer").arg(t.Opt().id));
    return kExitNoAnswer;
  }
  UnitReadings none(t.Backend());
  // What the unit holds now: the value after the verb's snap to its nearest step, not the words typed.
  t.Out().Result(UnitSnapshot(t.Backend(), none, t.Opt().codePage),
                 QStringLiteral("unit %1: %2").arg(t.Opt().id).arg(HeldSetting(t.Backend(), *change)));
  return kExitDone;
}

// A backup's folder is written whole or not at all: the new backup goes into a folder beside DIR and takes DIR's
// place once every unit is in it, and the earlier backup stays as DIR.previous. A backup that stops leaves DIR as
// it was: two backups never mix in one folder.
struct BackupFolders {
  QString target;    // DIR; through a symbolic link, the folder it names (the link keeps naming the backup)
  QString previous;  // DIR.previous
  QString fresh;     // the new backup while it is written
};

QString Listed(const QStringList& names) {
  return names.mid(0, 3).join(QStringLiteral(", ")) + (names.size() > 3 ? QStringLiteral(", ...") : QString());
}

// Why DIR cannot take a backup (empty when it can): it must be missing, empty or an earlier backup (its own files
// only), and so must DIR.previous, which a new backup replaces. Never a folder of other files: they would move.
QString PlanBackupFolders(const QString& given, BackupFolders& f) {
  const QFileInfo info(given);
  f.target = info.isSymLink() && info.exists() ? info.canonicalFilePath()
                                               : QDir::cleanPath(info.absoluteFilePath());
  if (info.isSymLink() && !info.exists()) return QStringLiteral("%1: a symbolic link to nothing").arg(given);
  f.previous = f.target + QStringLiteral(".previous");
  for (const QString& folder : {f.target, f.previous}) {
    const QFileInfo at(folder);
    if (!at.exists() && !at.isSymLink()) continue;
    if (at.isSymLink() || !at.isDir()) return QStringLiteral("%1: not a folder").arg(folder);
    if (const QStringList foreign = ForeignEntries(folder); !foreign.isEmpty())
      return QStringLiteral("%1 holds files that are not a backup's (%2): %3")
          .arg(folder, Listed(foreign),
               folder == f.target ? QStringLiteral("give a new folder or an earlier backup's")
                                  : QStringLiteral("move it away first"));
  }
  const QString parent = QFileInfo(f.target).absolutePath();
  if (!QDir().mkpath(parent)) return QStringLiteral("cannot make %1").arg(parent);
  return {};
}

// A new folder beside DIR, by the name DIR.new-PID; empty with `error` when none can be made.
QString MakeFreshFolder(const QString& target, QString& error) {
  for (int n = 0; n < 100; ++n) {
    const QString name = QStringLiteral("%1.new-%2").arg(target).arg(QCoreApplication::applicationPid()) +
                         (n ? QStringLiteral("-%1").arg(n) : QString());
    if (::mkdir(QFile::encodeName(name).constData(), 0777) == 0) return name;
    if (errno != EEXIST) {
      error = QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
      return {};
    }
  }
  error = QStringLiteral("%1.new-*: all taken").arg(target);
  return {};
}

// Removes a backup's folder: its own files, then the folder (which fails if anything else is in it). The reason
// when it is still there, else empty.
QString RemoveBackupFolder(const QString& folder) {
  QDir dir(folder);
  for (const QFileInfo& e : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    if (IsBackupFileName(e.fileName()) && !e.isSymLink() && !QFile::remove(e.absoluteFilePath()))
      return QStringLiteral("cannot remove %1").arg(e.absoluteFilePath());
  if (::rmdir(QFile::encodeName(folder).constData()) != 0) return QString::fromLocal8Bit(std::strerror(errno));
  return {};
}

// The new backup takes DIR's place; the earlier one becomes DIR.previous (an older DIR.previous is removed). The
// reason when it could not, else empty.
QString InstallBackup(const BackupFolders& f) {
  const auto rename = [](const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
               ? QString()
               : QString::fromLocal8Bit(std::strerror(errno));
  };
  if (QFileInfo::exists(f.target)) {
    if (QFileInfo::exists(f.previous))
      if (const QString why = RemoveBackupFolder(f.previous); !why.isEmpty())
        return QStringLiteral("the older backup %1 cannot be removed (%2)").arg(f.previous, why);
    if (const QString why = rename(f.target, f.previous); !why.isEmpty())
      return QStringLiteral("%1 cannot become %2 (%3)").arg(f.target, f.previous, why);
    if (const QString why = rename(f.fresh, f.target); !why.isEmpty()) {
      const QString back = rename(f.previous, f.target);
      return QStringLiteral("%1 cannot become %2 (%3)%4")
          .arg(f.fresh, f.target, why,
               back.isEmpty() ? QString()
                              : QStringLiteral("; the earlier backup is in %1 (%2)").arg(f.previous, back));
    }
    return {};
  }
  if (const QString why = rename(f.fresh, f.target); !why.isEmpty())
    return QStringLiteral("%1 cannot become %2 (%3)").arg(f.fresh, f.target, why);
  return {};
}

// Every unit found into `folder`: its 20 groups, its active group and its entry of index.json; then index.json.
int BackupUnits(Tool& t, const std::vector<std::pair<QString, int>>& found, const QDir& folder, QJsonArray& units) {
  for (const auto& [port, id] : found) {
    if (const int e = t.Connect(id)) return e;
    AllGroupsSave all(t.Backend());
    if (const int e = t.Await(all, all.Begin(), QStringLiteral("unit %1 groups").arg(id))) return e;
    ActiveGroupSave active(t.Backend());
    if (const int e = t.Await(active, active.Begin(), QStringLiteral("unit %1 active group").arg(id))) return e;
    const QString allFile = UnitFile(id, "groups"), activeFile = UnitFile(id, "active");
    const std::string& block = active.Block();
    if (!WriteBlocks(t.Out(), folder.filePath(allFile), all.Blocks()) ||
        !WriteBlocks(t.Out(), folder.filePath(activeFile), std::span<const std::string>(&block, 1)))
      return kExitFailed;
    // The names as text to read, and as the unit's bytes, which a restore sends back unchanged.
    QJsonArray names, nameBytes;
    for (const GroupNameBytes& n : t.Backend().Session().GroupName) {
      names.append(t.NameText(n));
      const auto end = std::find(n.begin(), n.end(), std::uint8_t{0});
      nameBytes.append(QString::fromStdString(ToHexText(std::span(n.begin(), end))));
    }
    units.append(QJsonObject{{QStringLiteral("id"), id},
                             {QStringLiteral("port"), port},
                             {QStringLiteral("allGroupsFile"), allFile},
                             {QStringLiteral("activeGroupFile"), activeFile},
                             {QStringLiteral("groupNames"), names},
                             {QStringLiteral("groupNameBytes"), nameBytes}});
    t.Backend().Disconnect(true);
  }
  const QJsonObject index{{QStringLiteral("format"), QStringLiteral("k7310ctl-backup")},
                          {QStringLiteral("version"), 1},
                          {QStringLiteral("units"), units}};
  const QString indexPath = folder.filePath(QStringLiteral("index.json"));
  if (const QString why = WriteRegularFile(indexPath, QJsonDocument(index).toJson()); !why.isEmpty()) {
    t.Out().Message(QStringLiteral("%1: %2").arg(indexPath, why));
    return kExitFailed;
  }
  return kExitDone;
}

int Backup(Tool& t) {
  const QString given = QDir(t.Opt().args[0]).path();
  BackupFolders f;
  if (const QString why = PlanBackupFolders(given, f); !why.isEmpty()) {
    t.Out().Message(why);
    return kExitFailed;
  }
  std::vector<std::pair<QString, int>> found;
  if (const int e = t.Search(found)) return e;
  if (found.empty()) {
    t.Out().Message(QStringLiteral("no unit answers on the port"));
    return kExitNoAnswer;
  }
  QString error;
  f.fresh = MakeFreshFolder(f.target, error);
  if (f.fresh.isEmpty()) {
    t.Out().Message(QStringLiteral("cannot make the new backup's folder: %1").arg(error));
    return kExitFailed;
  }
  QJsonArray units;
  if (const int e = BackupUnits(t, found, QDir(f.fresh), units)) {
    const QString left = RemoveBackupFolder(f.fresh);
    t.Out().Message(
        QStringLiteral("the backup stopped: %1; %2")
            .arg(QFileInfo::exists(f.target) ? QStringLiteral("the earlier backup in %1 is untouched").arg(given)
                                             : QStringLiteral("%1 was not made").arg(given),
                 left.isEmpty() ? QStringLiteral("the unfinished one was removed")
                                : QStringLiteral("the unfinished one is left in %1 (%2)").arg(f.fresh, left)));
    return e;
  }
  const bool hadEarlier = QFileInfo::exists(f.target);
  if (const QString why = InstallBackup(f); !why.isEmpty()) {
    t.Out().Message(QStringLiteral("the backup is complete in %1 but could not take its place: %2").arg(f.fresh, why));
    return kExitFailed;
  }
  QStringList lines;
  for (const QJsonValue& u : units)
    lines << QStringLiteral("unit %1: %2, %3")
                 .arg(u[QStringLiteral("id")].toInt())
                 .arg(u[QStringLiteral("allGroupsFile")].toString(), u[QStringLiteral("activeGroupFile")].toString());
  if (hadEarlier) lines << QStringLiteral("the earlier backup is now %1").arg(f.previous);
  t.Out().Result(QJsonObject{{QStringLiteral("dir"), given},
                             {QStringLiteral("units"), units},
                             {QStringLiteral("previous"), hadEarlier ? QJsonValue(f.previous) : QJsonValue()}},
                 lines.join(QLatin1Char('\n')));
  return kExitDone;
}

// "1-7, 9": group numbers as ranges.
QString GroupList(const std::vector<int>& groups) {
  QStringList parts;
  for (std::size_t i = 0; i < groups.size();) {
    std::size_t j = i;
    while (j + 1 < groups.size() && groups[j + 1] == groups[j] + 1) ++j;
    parts << (j == i ? QString::number(groups[i]) : QStringLiteral("%1-%2").arg(groups[i]).arg(groups[j]));
    i = j + 1;
  }
  return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

// What a restore that stopped early has done to the unit.
QString PartlyRestored(const GroupsRestore& op) {
  std::vector<int> left;
  for (int g = 1; g <= kGroupCount; ++g)
    if (std::find(op.Written().begin(), op.Written().end(), g) == op.Written().end()) left.push_back(g);
  return QStringLiteral("groups written (block and name): %1; not written: %2. The unit is now partly restored.")
      .arg(GroupList(op.Written()), GroupList(left));
}

// The read-back of a restore: the 20 groups with their names, then the active group. Differences go to `report` and
// stderr; a name is shown in the code page of --code-page.
int VerifyRestore(Tool& t, const std::vector<GroupReadBack::Target>& targets, QJsonArray& report,
                  const QString& unit) {
  GroupReadBack readBack(t.Backend());
  if (const int e = t.Await(readBack, readBack.Begin(targets), QStringLiteral("read-back")); e) return e;
  const auto text = [&](const std::string& bytes) {
    return t.NameText(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  };
  bool same = true;
  for (std::size_t i = 0; i < readBack.Differences().size(); ++i) {
    const int group = readBack.Targets()[i].group;
    for (const FieldDifference& d : readBack.Differences()[i]) {
      same = false;
      const bool name = d.field == "name";
      const QString sent = name ? text(d.sent) : QString::fromStdString(d.sent);
      const QString held = name ? text(d.held) : QString::fromStdString(d.held);
      const QString where = group == 0 ? QStringLiteral("active group") : QStringLiteral("group %1").arg(group);
      t.Out().Message(
          name ? QStringLiteral("%1, %2: name: sent \"%3\", unit holds \"%4\"").arg(unit, where, sent, held)
               : QStringLiteral("%1, %2: %3").arg(unit, where, QString::fromStdString(DescribeDifference(d))));
      report.append(QJsonObject{{QStringLiteral("group"), group},
                                {QStringLiteral("field"), QString::fromStdString(d.field)},
                                {QStringLiteral("sent"), sent},
                                {QStringLiteral("held"), held}});
    }
  }
  return same ? kExitDone : kExitVerifyFailed;
}

// A unit of a backup's index.json, checked and with its files read.
struct BackupUnit {
  int id;
  std::vector<std::string> all, active;
  std::vector<std::string> names;  // bytes in the code page of --code-page
};

// A JSON value as it stands in the file (`256`, `"1"`, `null`), or "missing".
QString JsonText(const QJsonValue& v) {
  if (v.isUndefined()) return QStringLiteral("missing");
  const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(a.mid(1, a.size() - 2));
}

constexpr qint64 kIndexReadLimit = 1 << 20;

// DIR/index.json, every field checked (a fault names its field: "units[1].id: 256 is not a unit ID 1..255"), then
// the files of the units to restore (all, or --id's), each checked whole. Nothing reaches a unit before all holds.
int ReadBackupIndex(Tool& t, const QDir& dir, std::vector<BackupUnit>& units) {
  const QString path = dir.filePath(QStringLiteral("index.json"));
  const auto refuse = [&](const QString& why) {
    t.Out().Message(QStringLiteral("%1: %2").arg(path, why));
    return kExitFailed;
  };
  const FileBytes read = ReadRegularFile(path, kIndexReadLimit + 1);
  if (!read.error.isEmpty()) return refuse(read.error);
  if (read.bytes.size() > kIndexReadLimit) return refuse(QStringLiteral("larger than 1 MiB: no backup index"));
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &parse);
  if (parse.error != QJsonParseError::NoError)
    return refuse(QStringLiteral("line %1: not JSON: %2")
                      .arg(read.bytes.left(parse.offset).count('\n') + 1)
                      .arg(parse.errorString()));
  const QJsonObject index = doc.object();
  if (index[QStringLiteral("format")].toString() != QLatin1String("k7310ctl-backup"))
    return refuse(QStringLiteral("no backup index (format: %1, not \"k7310ctl-backup\")")
                      .arg(JsonText(index[QStringLiteral("format")])));
  if (index[QStringLiteral("version")] != QJsonValue(1))
    return refuse(QStringLiteral("version: %1 is not a version this tool reads (1)")
                      .arg(JsonText(index[QStringLiteral("version")])));
  if (!index[QStringLiteral("units")].isArray())
    return refuse(QStringLiteral("units: %1 is not a list").arg(JsonText(index[QStringLiteral("units")])));
  const QJsonArray list = index[QStringLiteral("units")].toArray();
  std::vector<int> ids;
  std::vector<std::pair<QString, QString>> files;  // of the units to restore
  for (qsizetype i = 0; i < list.size(); ++i) {
    const QString at = QStringLiteral("units[%1]").arg(i);
    if (!list[i].isObject()) return refuse(QStringLiteral("%1: %2 is not an object").arg(at, JsonText(list[i])));
    const QJsonObject u = list[i].toObject();
    const QJsonValue idValue = u[QStringLiteral("id")];
    const double number = idValue.toDouble(-1);
    if (!idValue.isDouble() || number != std::floor(number) || number < 1 || number > 255)
      return refuse(QStringLiteral("%1.id: %2 is not a unit ID 1..255").arg(at, JsonText(idValue)));
    const int id = static_cast<int>(number);
    if (std::find(ids.begin(), ids.end(), id) != ids.end())
      return refuse(QStringLiteral("%1.id: unit %2 is listed twice").arg(at).arg(id));
    ids.push_back(id);
    // A file of the backup is a name in its folder, never a path to elsewhere.
    QString fileNames[2];
    const char* fileKeys[2] = {"allGroupsFile", "activeGroupFile"};
    for (int k = 0; k < 2; ++k) {
      const QJsonValue v = u[QLatin1String(fileKeys[k])];
      const QString name = v.toString();
      if (!v.isString() || name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
          name == QLatin1String(".."))
        return refuse(QStringLiteral("%1.%2: %3 is not a file name in the backup's folder")
                          .arg(at, QLatin1String(fileKeys[k]), JsonText(v)));
      fileNames[k] = name;
    }
    const QJsonValue namesValue = u[QStringLiteral("groupNames")];
    const QJsonArray names = namesValue.toArray();
    if (!namesValue.isArray() || names.size() != kGroupCount)
      return refuse(QStringLiteral("%1.groupNames: must list the %2 names").arg(at).arg(kGroupCount));
    // The unit's own bytes where the backup has them (byte for byte, a full 20-byte field too); else the text in the
    // code page, by the rule for a name a user gives. A name that cannot go back whole stops the restore here.
    const QJsonValue bytesValue = u[QStringLiteral("groupNameBytes")];
    const QJsonArray bytes = bytesValue.toArray();
    if (!bytesValue.isUndefined() && (!bytesValue.isArray() || bytes.size() != kGroupCount))
      return refuse(QStringLiteral("%1.groupNameBytes: must list the %2 names' bytes").arg(at).arg(kGroupCount));
    BackupUnit unit{id, {}, {}, {}};
    for (qsizetype k = 0; k < names.size(); ++k) {
      if (!names[k].isString())
        return refuse(QStringLiteral("%1.groupNames[%2]: %3 is not text").arg(at).arg(k).arg(JsonText(names[k])));
      std::string name;
      QString field = QStringLiteral("%1.groupNames[%2]").arg(at).arg(k);
      if (!bytes.isEmpty()) {
        field = QStringLiteral("%1.groupNameBytes[%2]").arg(at).arg(k);
        Bytes raw;
        if (!bytes[k].isString() || !ParseHexText(bytes[k].toString().toStdString(), raw))
          return refuse(QStringLiteral("%1: %2 is not hexadecimal text").arg(field, JsonText(bytes[k])));
        name.assign(raw.begin(), raw.end());
      } else {
        const NameBytes encoded = EncodeGroupName(names[k].toString(), {}, t.Opt().codePage);
        if (encoded.refusal != NameRefusal::None)
          return refuse(QStringLiteral("%1: the name %2 cannot be stored in %3")
                            .arg(field, JsonText(names[k]), QString::fromStdString(t.Opt().codePage)));
        name = encoded.bytes;
      }
      const std::optional<std::string> stored = NameAsStored(name);
      if (!stored) return refuse(QStringLiteral("%1: a name takes at most 20 bytes").arg(field));
      unit.names.push_back(*stored);
    }
    if (t.Opt().id != 0 && id != t.Opt().id) continue;
    units.push_back(std::move(unit));
    files.emplace_back(fileNames[0], fileNames[1]);
  }
  if (units.empty())
    return refuse(t.Opt().id ? QStringLiteral("no unit %1 in it").arg(t.Opt().id) : QStringLiteral("no unit in it"));
  // Every file is checked before anything reaches a unit.
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i].all = ReadBlocks(t.Out(), dir.filePath(files[i].first), true);
    if (units[i].all.empty()) return kExitFailed;
    units[i].active = ReadBlocks(t.Out(), dir.filePath(files[i].second), false);
    if (units[i].active.empty()) return kExitFailed;
  }
  return kExitDone;
}

// "units restored: 1, 2; partly restored: 3; not restored: 4, 5", for a restore of several units that stopped.
QString UnitsRestored(const std::vector<BackupUnit>& units, std::size_t stoppedAt, bool stoppedPartly) {
  const auto ids = [&](std::size_t from, std::size_t to) {
    QStringList list;
    for (std::size_t i = from; i < to; ++i) list << QString::number(units[i].id);
    return list.isEmpty() ? QStringLiteral("none") : list.join(QStringLiteral(", "));
  };
  return QStringLiteral("units restored: %1; %2not restored: %3")
      .arg(ids(0, stoppedAt),
           stoppedPartly ? QStringLiteral("partly restored: %1; ").arg(units[stoppedAt].id) : QString(),
           ids(stoppedAt + (stoppedPartly ? 1 : 0), units.size()));
}

int Restore(Tool& t) {
  std::vector<BackupUnit> units;
  if (const int e = ReadBackupIndex(t, QDir(t.Opt().args[0]), units)) return e;
  // A stop after the first unit says which units hold the backup now.
  std::size_t current = 0;
  bool partly = false;
  const auto stopped = [&](int e) {
    if (units.size() > 1) t.Out().Message(UnitsRestored(units, current, partly));
    return e;
  };
  int result = kExitDone;
  QJsonArray report;
  QStringList lines;
  for (; current < units.size(); ++current) {
    const BackupUnit& u = units[current];
    if (const int e = t.Connect(u.id)) return stopped(e);
    const QString unitName = QStringLiteral("unit %1").arg(u.id);
    // Each group goes up with its name; the active set ends with the backup's active group.
    std::vector<GroupsRestore::Group> groups;
    for (int g = 0; g < kGroupCount; ++g)
      groups.push_back({g + 1, u.all[static_cast<std::size_t>(g)], u.names[static_cast<std::size_t>(g)]});
    GroupsRestore restore(t.Backend());
    const VerbResult begun = restore.Begin(groups, u.active[0]);
    if (begun != VerbResult::Queued) {
      t.Out().Message(QStringLiteral("%1: the restore could not start: %2")
                          .arg(unitName, QString::fromLatin1(VerbResultName(begun))));
      return stopped(kExitFailed);
    }
    const QString what = QStringLiteral("%1 restore").arg(unitName);
    const auto progress =
        QObject::connect(&restore, &Operation::Progress, &t, [&](int p) { t.Out().Progress(what, p); });
    t.WaitFor([&] { return !restore.Running(); }, 60 * 60 * 1000);
    if (restore.Running()) {
      // Interrupted: the group under way is finished and the active set put back (a few seconds at most); the
      // tool's waits end at the interrupt, so this one waits for the operation alone.
      restore.Cancel();
      QEventLoop loop;
      QObject::connect(&restore, &Operation::Finished, &loop, &QEventLoop::quit);
      QTimer::singleShot(kStoreAckTimeoutMs + 4 * kUploadStepMs, &loop, &QEventLoop::quit);
      if (restore.Running()) loop.exec();
    }
    QObject::disconnect(progress);
    t.Out().ProgressDone();
    partly = restore.Result() != Outcome::Done;
    switch (restore.Result()) {
      case Outcome::Done: break;
      case Outcome::Cancelled:
        t.Out().Message(QStringLiteral("%1: restore interrupted: %2").arg(unitName, PartlyRestored(restore)));
        return stopped(kExitFailed);
      case Outcome::TimedOut:
      case Outcome::LinkLost:
        t.Out().Message(QStringLiteral("%1: no answer%2 (%3): %4")
                            .arg(unitName,
                                 restore.Current() ? QStringLiteral(" to the store of group %1").arg(restore.Current())
                                                   : QString(),
                                 QString::fromLatin1(OutcomeName(restore.Result())), PartlyRestored(restore)));
        return stopped(kExitNoAnswer);
      default:
        if (t.Interrupted()) {
          t.Out().Message(QStringLiteral("%1: restore interrupted: %2").arg(unitName, PartlyRestored(restore)));
          return stopped(kExitFailed);
        }
        t.Out().Message(QStringLiteral("%1: the restore stopped %2 (%3): %4")
                            .arg(unitName,
                                 restore.Current() ? QStringLiteral("at group %1").arg(restore.Current())
                                                   : QStringLiteral("while writing the active group"),
                                 restore.Reason(), PartlyRestored(restore)));
        return stopped(kExitFailed);
    }
    QJsonArray differences;
    if (t.Opt().verify) {
      std::vector<GroupReadBack::Target> targets;
      for (const GroupsRestore::Group& g : groups) targets.push_back({g.number, g.block, g.name});
      targets.push_back({0, u.active[0], std::nullopt});
      const int e = VerifyRestore(t, targets, differences, unitName);
      if (e != kExitDone && e != kExitVerifyFailed) {
        ++current;  // restored, its read-back stopped
        return stopped(e);
      }
      if (e) result = e;
    }
    report.append(QJsonObject{{QStringLiteral("id"), u.id},
                              {QStringLiteral("verified"), t.Opt().verify && differences.isEmpty()},
                              {QStringLiteral("differences"), differences}});
    lines << QStringLiteral("unit %1: restored (20 groups with their names, the active group)%2")
                 .arg(u.id)
                 .arg(!t.Opt().verify         ? QString()
                      : differences.isEmpty() ? QStringLiteral(", read back: the same")
                                              : QStringLiteral(", read back: %1 differences").arg(differences.size()));
    t.Backend().Disconnect(true);
  }
  t.Out().Result(QJsonObject{{QStringLiteral("units"), report}}, lines.join(QLatin1Char('\n')));
  return result;
}

// The HTTP API over this connection, until interrupted or the link ends. The port is taken first, so that one
// already taken fails at once, before anything is sent to the unit.
int Serve(Tool& t) {
  UnitReadings readings(t.Backend());
  const auto where = ParseListenAddress(t.Opt().listen);
  if (!where) return kExitUsage;
  HttpApi api(t.Backend(), readings);
  api.SetCodePage(t.Opt().codePage);
  api.AllowHosts(t.Opt().allowHosts);
  HttpServerOptions limits;
  limits.idleMs = t.Opt().idleMs;
  api.SetServerOptions(limits);
  const bool beyond = !where->first.isLoopback();
  if (beyond) {
    const ApiToken token = LoadOrMakeToken(DefaultTokenPath());
    if (!token.error.isEmpty()) {
      t.Out().Message(QStringLiteral("cannot listen on %1: the token: %2").arg(t.Opt().listen, token.error));
      return kExitFailed;
    }
    api.SetToken(token.token);
  }
  QObject::connect(&api, &HttpApi::Log, &api, [&t](const QString& line) { t.Out().Message(line); });
  if (!api.Listen(where->first, where->second)) {
    t.Out().Message(QStringLiteral("cannot listen on %1: %2").arg(t.Opt().listen, api.ErrorText()));
    return kExitFailed;
  }
  const QString address = where->first.protocol() == QAbstractSocket::IPv6Protocol
                              ? QStringLiteral("[%1]").arg(where->first.toString())
                              : where->first.toString();
  if (beyond)
    t.Out().Message(QStringLiteral(
                        "warning: the API listens beyond this machine (%1:%2): anyone who can reach it and has the token "
                        "can drive the unit. Every request needs the header \"Authorization: Bearer TOKEN\"; "
                        "k7310ctl serve --show-token prints the token (%3).")
                        .arg(address)
                        .arg(api.Port())
                        .arg(DefaultTokenPath()));
  if (const int e = t.Connect(t.Opt().id)) return e;
  t.Out().Message(QStringLiteral("serving unit %1 on http://%2:%3/api/v1/units").arg(t.Opt().id).arg(address).arg(api.Port()));
  t.WaitFor([&] { return t.LinkEndedSeen(); }, std::numeric_limits<int>::max());
  if (t.Interrupted()) return kExitDone;
  t.Out().Message(QStringLiteral("unit %1: the link ended").arg(t.Opt().id));
  return kExitNoAnswer;
}

using Handler = int (*)(Tool&);
Handler HandlerOf(const QString& name) {
  static const std::pair<const char*, Handler> kHandlers[] = {
      {"ports", Ports},   {"search", SearchCommand}, {"status", Status}, {"get", Get},         {"put", Put},
      {"recall", Recall}, {"store", Store},          {"backup", Backup}, {"restore", Restore}, {"set-id", SetId},
      {"set", Set},       {"watch", Watch},          {"serve", Serve}};
  for (const auto& [n, h] : kHandlers)
    if (name == QLatin1String(n)) return h;
  return nullptr;
}

int RunCommand(const QStringList& args) {
  const Output plain;
  if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h") ||
      args[0] == QLatin1String("help")) {
    std::fputs(GeneralUsage().toLocal8Bit().constData(), args.isEmpty() ? stderr : stdout);
    return args.isEmpty() ? kExitUsage : kExitDone;
  }
  if (args[0] == QLatin1String("--version")) {
    std::printf("k7310ctl %s for K_7310\n", K7310_VERSION);
    return kExitDone;
  }
  const Command* command = FindCommand(args[0]);
  if (!command) {
    plain.Message(QStringLiteral("unknown command \"%1\" (k7310ctl --help lists them)").arg(args[0]));
    return kExitUsage;
  }
  QCommandLineParser p;
  p.setApplicationDescription(QString::fromLatin1(command->about));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("This text."));
  const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The serial port (default: the only one)."),
                                QStringLiteral("P"));
  const QCommandLineOption usb(QStringLiteral("usb"), QStringLiteral("Use the USB link instead of a serial port."));
  const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                  QStringLiteral("human (default), json or jsonl."), QStringLiteral("FORMAT"),
                                  QStringLiteral("human"));
  const QCommandLineOption timeout(QStringLiteral("timeout"),
                                   QStringLiteral("How long to wait for a unit to answer (default 10000)."),
                                   QStringLiteral("MS"), QString::number(kDefaultTimeoutMs));
  const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("The unit's device ID, 1..255."),
                              QStringLiteral("N"));
  const QCommandLineOption noVerify(QStringLiteral("no-verify"), QStringLiteral("Do not read back what was sent."));
  const QCommandLineOption listen(QStringLiteral("listen"),
                                  QStringLiteral("serve: the address and port to listen on (default 127.0.0.1:7310)."),
                                  QStringLiteral("ADDRESS"));
  const QCommandLineOption allowHost(QStringLiteral("allow-host"),
                                     QStringLiteral("serve: a host name requests may address the API by, beside the "
                                                    "addresses it listens on (repeatable)."),
                                     QStringLiteral("NAME"));
  const QCommandLineOption idleTimeout(
      QStringLiteral("idle-timeout"),
      QStringLiteral("serve: close a connection that sends no whole request in this time (default 20000)."),
      QStringLiteral("MS"), QString::number(HttpServerOptions{}.idleMs));
  const QCommandLineOption showToken(QStringLiteral("show-token"),
                                     QStringLiteral("serve: print the API's token (made if there is none) and exit."));
  const QCommandLineOption codePage(
      QStringLiteral("code-page"),
      QStringLiteral("The code page of the group names on the unit: windows-1252 (default, the English edition's), "
                     "GBK (the Chinese edition's) or another name Qt knows."),
      QStringLiteral("NAME"), QString::fromLatin1(kDefaultGroupNameCodePage));
  const QCommandLineOption maxId(QStringLiteral("max-id"), QStringLiteral("Search IDs 1..N only (default 255)."),
                                 QStringLiteral("N"), QStringLiteral("255"));
  p.addOption(help);
  if (args[0] != QLatin1String("ports")) {
    p.addOption(port);
    p.addOption(usb);
    p.addOption(timeout);
    p.addOption(codePage);
  }
  p.addOption(output);
  const bool restore = args[0] == QLatin1String("restore");
  if (command->id || restore) p.addOption(id);
  if (command->verify) p.addOption(noVerify);
  if (command->search) p.addOption(maxId);
  if (args[0] == QLatin1String("serve")) {
    p.addOption(listen);
    p.addOption(allowHost);
    p.addOption(idleTimeout);
    p.addOption(showToken);
  }
  p.addPositionalArgument(QString::fromLatin1(command->name), QStringLiteral("The command."));
  for (const QString& a : QString::fromLatin1(command->args).split(QLatin1Char(' '), Qt::SkipEmptyParts))
    p.addPositionalArgument(a, QString(), a);
  // A negative number ("gain high -3.5") is an argument, not an option: it is marked before parsing.
  static const QRegularExpression negative(QStringLiteral("^-[0-9.]"));
  const QChar mark(0x1);
  QStringList line;
  line << QStringLiteral("k7310ctl");
  for (const QString& a : args) line << (negative.match(a).hasMatch() ? mark + a : a);
  if (!p.parse(line)) {
    plain.Message(p.errorText());
    return kExitUsage;
  }
  if (p.isSet(help)) {
    // The command first, as everywhere else (Qt's own line puts the options before it, under the program's path).
    QString text = p.helpText();
    text.replace(0, text.indexOf(QLatin1Char('\n')),
                 QStringLiteral("Usage: k7310ctl %1 [options]%2%3")
                     .arg(QLatin1String(command->name), command->args[0] ? QStringLiteral(" ") : QString(),
                          QLatin1String(command->args)));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return kExitDone;
  }
  const auto usage = [&](const QString& why) {
    plain.Message(QStringLiteral("%1 (k7310ctl %2 --help)").arg(why, args[0]));
    return kExitUsage;
  };
  if (args[0] == QLatin1String("serve") && p.isSet(showToken)) {
    const ApiToken token = LoadOrMakeToken(DefaultTokenPath());
    if (!token.error.isEmpty()) {
      plain.Message(token.error);
      return kExitFailed;
    }
    std::printf("%s\n", token.token.constData());
    return std::fflush(stdout) == 0 ? kExitDone : kExitFailed;
  }
  Options o;
  QStringList rest = p.positionalArguments();
  rest.removeFirst();
  for (QString& a : rest)
    if (a.startsWith(mark)) a.remove(0, 1);
  o.args = rest;
  if (rest.size() < command->minArgs || rest.size() > command->maxArgs)
    return usage(QStringLiteral("%1 takes %2").arg(args[0], command->args[0] ? QString::fromLatin1(command->args)
                                                                            : QStringLiteral("no arguments")));
  const auto format = ParseFormat(p.value(output));
  if (!format) return usage(QStringLiteral("-o takes human, json or jsonl"));
  bool ok = true;
  if (command->id || (restore && p.isSet(id))) {
    if (!p.isSet(id) && command->id) return usage(QStringLiteral("%1 needs --id N").arg(args[0]));
    o.id = p.value(id).toInt(&ok);
    if (!ok || o.id < 1 || o.id > 255) return usage(QStringLiteral("--id takes a device ID 1..255"));
  }
  if (command->search) {
    o.maxId = p.value(maxId).toInt(&ok);
    if (!ok || o.maxId < 1 || o.maxId > 256) return usage(QStringLiteral("--max-id takes 1..256"));
  }
  if (p.optionNames().contains(QStringLiteral("timeout"))) {
    o.timeoutMs = p.value(timeout).toInt(&ok);
    if (!ok || o.timeoutMs < 100) return usage(QStringLiteral("--timeout takes milliseconds, at least 100"));
  }
  if (args[0] != QLatin1String("ports")) {
    // A path, relative to where the tool was started (Qt's serial port would look for a bare name under /dev).
    if (!p.value(port).isEmpty()) o.port = QDir::cleanPath(QFileInfo(p.value(port)).absoluteFilePath());
    o.usb = p.isSet(usb);
    if (o.usb && !o.port.isEmpty()) return usage(QStringLiteral("--usb and --port exclude each other"));
    o.codePage = p.value(codePage).toStdString();
    if (!IsKnownCodePage(o.codePage))
      return usage(QStringLiteral("--code-page: no such code page: %1").arg(p.value(codePage)));
  }
  o.verify = !(command->verify && p.isSet(noVerify));
  if (args[0] == QLatin1String("serve")) {
    o.listen = p.isSet(listen) ? p.value(listen) : QStringLiteral("127.0.0.1");
    if (!ParseListenAddress(o.listen)) return usage(QStringLiteral("--listen takes ADDRESS[:PORT], :PORT or PORT"));
    o.allowHosts = p.values(allowHost);
    o.idleMs = p.value(idleTimeout).toInt(&ok);
    if (!ok || o.idleMs < 100) return usage(QStringLiteral("--idle-timeout takes milliseconds, at least 100"));
  }

  const Output out(*format);
  Tool tool(o, out);
  if (args[0] != QLatin1String("ports"))
    if (const int e = tool.SetUp()) return e;
  const int result = HandlerOf(args[0])(tool);
  tool.LeaveLineQuiet();
  return result;
}

}  // namespace

// Whatever the command, what it printed must have reached stdout whole.
int RunCommandLine(const QStringList& args) { return CloseStdout(RunCommand(args)); }

}  // namespace k7310
