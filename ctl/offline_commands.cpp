// The commands on a group file with no unit: show prints it decoded, edit changes it with the words of `set`. No
// link is opened: edit runs the backend's verbs over a model with no link (they answer Stored and queue nothing),
// then writes the model's values into the file's block and the file atomically.
#include "ctl/command_handlers.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>
#include <string>

#include "backend/device_backend.h"
#include "ctl/arguments.h"
#include "ctl/files.h"
#include "ctl/output.h"
#include "ctl/tool.h"
#include "ctl/unit_json.h"
#include "presets/block_fields.h"
#include "presets/group_document.h"
#include "presets/group_file.h"

namespace k7310 {
namespace {

// The file's group as a document: the one group of a one-group file, or --group N of an all-groups file. Null on
// failure (the message is out).
std::optional<GroupDocument> OpenDocument(Tool& t, const QString& path) {
  const Output& out = t.Out();
  const FileBytes read = ReadRegularFile(path, static_cast<qint64>(kGroupFileReadLimit) + 1);
  if (!read.error.isEmpty()) {
    out.Message(QStringLiteral("%1: %2").arg(path, read.error));
    return std::nullopt;
  }
  using R = GroupDocument::Opened::Result;
  GroupDocument::Opened opened = GroupDocument::Open(read.bytes.toStdString(), t.Opt().group - 1);
  switch (opened.result) {
    case R::Ok: return std::move(opened.document);
    case R::Empty: out.Message(QStringLiteral("%1: File damaged. (empty)").arg(path)); break;
    case R::Damaged:
      out.Message(QStringLiteral("%1: File damaged. (%2)")
                      .arg(path, QString::fromStdString(DescribeDamage(opened.damage))));
      break;
    case R::NeedsGroup:
      out.Message(QStringLiteral("%1 holds all 20 stored groups: choose one with --group N (1..20)").arg(path));
      break;
    case R::NotAllGroups:
      out.Message(QStringLiteral("%1 holds one group: --group is for an all-groups file").arg(path));
      break;
    case R::GroupOutOfRange: out.Message(QStringLiteral("--group takes 1..20")); break;
  }
  return std::nullopt;
}

QJsonValue GroupJson(const GroupDocument& doc) {
  return doc.FromAllGroupsFile() ? QJsonValue(doc.Group() + 1) : QJsonValue(QJsonValue::Null);
}

}  // namespace

int Show(Tool& t) {
  const QString path = t.Opt().args[0];
  const std::optional<GroupDocument> doc = OpenDocument(t, path);
  if (!doc) return kExitFailed;
  DeviceBackend& backend = t.Backend();
  backend.ApplyBlock(doc->Block());
  QString human;
  QJsonArray fields;
  for (const BlockField& f : ListBlockFields(backend.Model())) {
    const QString name = QString::fromStdString(f.field), value = QString::fromStdString(f.value);
    human += QStringLiteral("%1: %2\n").arg(name, value);
    fields.append(QJsonObject{{QStringLiteral("field"), name}, {QStringLiteral("value"), value}});
  }
  human.chop(1);
  QJsonObject outputs;
  for (int c = 0; c < kOutputCount; ++c) outputs[QLatin1String(ChannelKey(c))] = OutputJson(backend, c);
  const QJsonObject settings = SettingsJson(backend);
  const QJsonObject json{
      {QStringLiteral("file"), path},
      {QStringLiteral("group"), GroupJson(*doc)},
      {QStringLiteral("outputs"), outputs},
      {QStringLiteral("main"), MainJson(backend)},
      {QStringLiteral("settings"),
       QJsonObject{{QStringLiteral("btlMode"), settings[QStringLiteral("btlMode")]},
                   {QStringLiteral("recoup"), settings[QStringLiteral("recoup")]}}},
      {QStringLiteral("fields"), fields},
  };
  return t.Out().Result(json, human) ? kExitDone : kExitFailed;
}

int Edit(Tool& t) {
  const QStringList& args = t.Opt().args;
  if (args[1] != QLatin1String("set")) {
    t.Out().Message(QStringLiteral("edit takes FILE set WHAT ... (the words of k7310ctl set)"));
    return kExitUsage;
  }
  QString error;
  const auto change = ParseSetChange(args.mid(2), error);
  if (!change) {
    t.Out().Message(error);
    return kExitUsage;
  }
  const QString path = args[0];
  std::optional<GroupDocument> doc = OpenDocument(t, path);
  if (!doc) return kExitFailed;
  DeviceBackend& backend = t.Backend();
  backend.ApplyBlock(doc->Block());
  const VerbResult r = ApplySetChange(backend, *change);
  if (r != VerbResult::Stored) {
    t.Out().Message(QStringLiteral("the file did not take it: %1").arg(QString::fromLatin1(VerbResultName(r))));
    return r == VerbResult::Refused ? kExitUsage : kExitFailed;
  }
  doc->Take(backend.Model());
  // A value the file already holds leaves the file as it is.
  const bool changed = doc->Modified();
  if (changed) {
    const std::string text = doc->SaveText();
    const QString written = WriteRegularFile(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    if (!written.isEmpty()) {
      t.Out().Message(QStringLiteral("%1: %2").arg(path, written));
      return kExitFailed;
    }
  }
  const QString held = HeldSetting(backend, *change);
  // What the file holds now: the value after the verb's snap to its nearest step, not the words typed.
  return t.Out().Result(QJsonObject{{QStringLiteral("file"), path},
                                    {QStringLiteral("group"), GroupJson(*doc)},
                                    {QStringLiteral("setting"), held},
                                    {QStringLiteral("changed"), changed}},
                        QStringLiteral("%1: %2").arg(path, held))
             ? kExitDone
             : kExitFailed;
}

}  // namespace k7310
