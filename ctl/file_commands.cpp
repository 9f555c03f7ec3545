// The commands on group files and backups: get, put, backup, restore.
#include "ctl/command_handlers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <span>

#include <sys/stat.h>

#include "ctl/files.h"
#include "ctl/output.h"
#include "ctl/tool.h"
#include "backend/device_backend.h"
#include "presets/backend/group_actions.h"
#include "presets/backend/group_name_text.h"
#include "presets/backend/group_restore.h"
#include "presets/backend/group_verify.h"
#include "presets/group_file.h"
#include "protocol/frame.h"

namespace k7310 {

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

namespace {

bool WriteBlocks(const Output& out, const QString& path, std::span<const std::string> blocks) {
  const std::string text = GroupFileText(blocks);
  const QString error = WriteRegularFile(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  if (!error.isEmpty()) out.Message(QStringLiteral("%1: %2").arg(path, error));
  return error.isEmpty();
}

QString UnitFile(int id, const char* kind) { return QStringLiteral("unit-%1-%2.txt").arg(id).arg(QLatin1String(kind)); }

}  // namespace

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
  // What the upload would change, and nothing sent.
  if (t.Opt().dryRun) return PutDryRun(t, path, blocks[0]);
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
  if (t.Opt().dryRun) {
    // What the restore would change in each unit; nothing is sent but the reads.
    QJsonArray report;
    QStringList lines;
    for (const BackupUnit& u : units) {
      if (const int e = t.Connect(u.id)) return e;
      if (const int e = RestoreDryRun(t, u.id, u.all, u.active[0], u.names, report, lines)) return e;
      t.Backend().Disconnect(true);
    }
    t.Out().Result(QJsonObject{{QStringLiteral("units"), report}}, lines.join(QLatin1Char('\n')));
    return kExitDone;
  }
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

}  // namespace k7310
