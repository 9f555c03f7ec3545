// The commands on the units of the line: ports, search, status, watch, recall, store, set-id, set.
#include "ctl/command_handlers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <span>

#include "ctl/arguments.h"
#include "ctl/output.h"
#include "ctl/tool.h"
#include "ctl/unit_json.h"
#include "device/backend/id_assignment.h"
#include "backend/device_backend.h"
#include "link/serial_link.h"
#include "presets/backend/group_actions.h"
#include "presets/backend/group_name_text.h"
#include "protocol/frame.h"

namespace k7310 {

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

}  // namespace k7310
