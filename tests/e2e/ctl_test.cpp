// k7310ctl run as a program against k7310-sim with three units on one pseudo-terminal: what a script sees (exit
// codes, JSON parsed by Qt's parser, files on disk) and what the units hold afterwards (read through the
// simulator's control commands). Every wait is a process's end or a condition under a generous limit.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>

#include <QFileInfo>

#include <csignal>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "presets/group_file.h"
#include "tests/support/sim_process.h"
#include "tests/support/test_app.h"

namespace k7310::test {
namespace {

constexpr int kLimitMs = 120000;

struct CtlRun {
  int code = -1;
  QString out, err;
  QJsonObject Json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

CtlRun Ctl(const QStringList& args, int limitMs = kLimitMs, const QString& folder = {}) {
  QProcess p;
  if (!folder.isEmpty()) p.setWorkingDirectory(folder);
  p.start(QStringLiteral(K7310_CTL_PATH), args);
  EXPECT_TRUE(p.waitForFinished(limitMs)) << args.join(' ').toStdString();
  CtlRun r{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError())};
  return r;
}

// Block bytes 10..329: what a unit keeps of a block.
std::string Payload(const std::string& block) { return block.substr(20, 640); }

std::vector<std::string> Lines(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  std::vector<std::string> out;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (!l.trimmed().isEmpty()) out.push_back(l.trimmed().toStdString());
  return out;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// Every file of a folder by name, with its bytes.
std::map<QString, QByteArray> Contents(const QString& folder) {
  std::map<QString, QByteArray> out;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    QFile f(QDir(folder).filePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    out[name] = f.readAll();
  }
  return out;
}

// The files a backup of units `ids` holds, made of unit 1's active block: its 20 groups and its active group, with
// index.json naming them.
QJsonObject WriteBackup(const QString& folder, const std::string& block, const QList<int>& ids) {
  EXPECT_TRUE(QDir().mkpath(folder));
  QJsonArray units, names;
  for (int g = 0; g < 20; ++g) names.append(QStringLiteral("G%1").arg(g));
  std::string all;
  for (int g = 0; g < 20; ++g) all += block + "\r\n";
  WriteFile(QDir(folder).filePath("all.txt"), QByteArray::fromStdString(all));
  WriteFile(QDir(folder).filePath("active.txt"), QByteArray::fromStdString(block) + "\r\n");
  for (int id : ids)
    units.append(QJsonObject{{"id", id}, {"allGroupsFile", "all.txt"}, {"activeGroupFile", "active.txt"},
                             {"groupNames", names}});
  const QJsonObject index{{"format", "k7310ctl-backup"}, {"version", 1}, {"units", units}};
  WriteFile(QDir(folder).filePath("index.json"), QJsonDocument(index).toJson());
  return index;
}

class Ctl3 : public ::testing::Test {
 public:
  void SetUp() override {
    App();
    sim_ = std::make_unique<Sim>(QStringList{QStringLiteral("--ids"), QStringLiteral("1,2,3")});
    ASSERT_EQ(sim_->paths.size(), 1);
    port_ = sim_->paths[0];
  }
  // The command with --port of the simulator's line.
  CtlRun On(QStringList args, int limitMs = kLimitMs) {
    args.insert(1, QStringLiteral("--port"));
    args.insert(2, port_);
    return Ctl(args, limitMs);
  }
  std::unique_ptr<Sim> sim_;
  QString port_;
  QTemporaryDir dir_;
};

TEST_F(Ctl3, SearchStatusUsageAndSilence) {
  const CtlRun search = On({"search", "--max-id", "5", "-o", "json"});
  ASSERT_EQ(search.code, 0) << search.err.toStdString();
  QList<int> ids;
  for (const QJsonValue& u : search.Json()["units"].toArray()) {
    ids << u["id"].toInt();
    EXPECT_EQ(u["port"].toString(), port_);
  }
  EXPECT_EQ(ids, (QList<int>{1, 2, 3}));

  sim_->Command(QStringLiteral("atten 2 7"));
  const CtlRun status = On({"status", "--id", "2", "-o", "json"});
  ASSERT_EQ(status.code, 0) << status.err.toStdString();
  const QJsonObject s = status.Json();
  EXPECT_EQ(s["id"].toInt(), 2);
  EXPECT_EQ(s["state"].toString(), "connected");
  EXPECT_EQ(s["attenuationDb"].toInt(), 7);
  EXPECT_TRUE(s["temperature"].toObject().contains("step"));
  EXPECT_EQ(s["groups"].toArray().size(), 8);
  EXPECT_FALSE(s["activeGroupName"].toString().isEmpty());
  EXPECT_TRUE(s["settings"].toObject().contains("lastLoadedGroup"));

  // Usage errors: exit 2, a reason on stderr, nothing on stdout; none of them opens the port.
  const QList<QStringList> usage = {{"frobnicate"},
                                    {"status", "--port", port_},
                                    {"status", "--port", port_, "--id", "0"},
                                    {"recall", "--port", port_, "--id", "1", "Usr9"},
                                    {"set", "--port", port_, "--id", "1", "gain", "main", "1"},
                                    {"status", "--port", port_, "--id", "1", "-o", "xml"},
                                    {"set", "--port", port_, "--id", "1", "gain", "high", "9"}};
  for (const QStringList& args : usage) {
    const CtlRun r = Ctl(args);
    EXPECT_EQ(r.code, 2) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }
  const CtlRun help = Ctl({"put", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.contains("--no-verify")) << help.out.toStdString();
  // The usage line puts the command first, as the general usage and the docs do.
  EXPECT_TRUE(help.out.startsWith("Usage: k7310ctl put [options] FILE\n")) << help.out.toStdString();
  EXPECT_TRUE(Ctl({"status", "--help"}).out.startsWith("Usage: k7310ctl status [options]\n"));
  const CtlRun version = Ctl({"--version"});
  EXPECT_EQ(version.code, 0);
  static const QRegularExpression versionLine(QStringLiteral("^k7310ctl \\d+\\.\\d+\\.\\d+ for K_7310\n$"));
  EXPECT_TRUE(versionLine.match(version.out).hasMatch()) << version.out.toStdString();

  sim_->Command(QStringLiteral("silent 3"));
  const CtlRun silent = On({"status", "--id", "3", "--timeout", "5000"});
  EXPECT_EQ(silent.code, 3) << silent.err.toStdString();
  EXPECT_TRUE(silent.err.contains("does not answer")) << silent.err.toStdString();
}

TEST_F(Ctl3, WatchEndsCleanlyOnInterrupt) {
  QProcess p;
  p.start(QStringLiteral(K7310_CTL_PATH), {"watch", "--port", port_, "--id", "1", "-o", "jsonl"});
  QByteArray out;
  ASSERT_TRUE(WaitUntil(
      [&] {
        out += p.readAllStandardOutput();
        return out.count('\n') >= 2;
      },
      kLimitMs))
      << out.toStdString();
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(kLimitMs));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  out += p.readAllStandardOutput();
  for (const QByteArray& line : out.split('\n'))
    if (!line.isEmpty()) {
      EXPECT_EQ(QJsonDocument::fromJson(line).object()["id"].toInt(), 1) << line.toStdString();
    }
}

TEST_F(Ctl3, GetPutRoundTripAndSetId) {
  // Unit 1's active set, changed, goes into unit 2 and is read back there.
  ASSERT_EQ(On({"set", "--id", "1", "gain", "high", "-3.5"}).code, 0);
  const QString file = dir_.filePath("one.txt");
  const CtlRun get = On({"get", "--id", "1", file});
  ASSERT_EQ(get.code, 0) << get.err.toStdString();
  const std::vector<std::string> lines = Lines(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Payload(lines[0]), Payload(sim_->ActiveBlock(1)));
  ASSERT_NE(Payload(sim_->ActiveBlock(2)), Payload(lines[0]));
  const CtlRun put = On({"put", "--id", "2", file, "-o", "json"});
  ASSERT_EQ(put.code, 0) << put.err.toStdString();
  EXPECT_TRUE(put.Json()["verified"].toBool());
  EXPECT_EQ(Payload(sim_->ActiveBlock(2)), Payload(lines[0]));
  // Without a file the line goes to stdout, CR LF ended: unit 2's own block (its device index) with unit 1's values.
  const CtlRun toStdout = On({"get", "--id", "2"});
  ASSERT_TRUE(toStdout.out.endsWith("\r\n"));
  EXPECT_EQ(toStdout.out.size(), 666);
  EXPECT_EQ(Payload(toStdout.out.toStdString()), Payload(lines[0]));

  // A damaged file reaches no unit.
  QFile bad(dir_.filePath("bad.txt"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(QByteArray::fromStdString(lines[0].substr(2)) + "\r\n");
  bad.close();
  const CtlRun damaged = On({"put", "--id", "2", bad.fileName()});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_TRUE(damaged.err.contains("File damaged.")) << damaged.err.toStdString();

  const CtlRun setId = On({"set-id", "--id", "3", "9"});
  ASSERT_EQ(setId.code, 0) << setId.err.toStdString();
  const CtlRun search = On({"search", "--max-id", "10", "-o", "jsonl"});
  QList<int> ids;
  for (const QJsonValue& u : search.Json()["units"].toArray()) ids << u["id"].toInt();
  EXPECT_EQ(ids, (QList<int>{1, 2, 9}));
}

// Group names in the code page given: GBK names read as characters and stored as GBK bytes; without the option,
// read in windows-1252 (the English edition's); NAME kept to the window's rule; a code page Qt does not know is a
// usage error.
TEST_F(Ctl3, GroupNamesInTheCodePageGiven) {
  const auto name = [this](int id, int group) {
    return sim_->Command(QStringLiteral("name %1 %2").arg(id).arg(group)).section(QLatin1Char(' '), -1);
  };
  sim_->Command(QStringLiteral("name 1 3 D6D0D2F4"));  // "中音" in GBK
  const CtlRun recall = On({"recall", "--id", "1", "Usr2", "--code-page", "GBK", "-o", "json"});
  ASSERT_EQ(recall.code, 0) << recall.err.toStdString();
  EXPECT_EQ(recall.Json()["name"].toString(), QString::fromUtf8("中音"));
  const CtlRun status = On({"status", "--id", "1", "--code-page", "GBK", "-o", "json"});
  ASSERT_EQ(status.code, 0) << status.err.toStdString();
  EXPECT_EQ(status.Json()["groups"].toArray()[2].toString(), QString::fromUtf8("中音"));

  const CtlRun gbk = On({"store", "--id", "1", "Usr1", QString::fromUtf8("低音"), "--code-page", "GBK", "-o", "json"});
  ASSERT_EQ(gbk.code, 0) << gbk.err.toStdString();
  EXPECT_EQ(gbk.Json()["name"].toString(), QString::fromUtf8("低音"));
  EXPECT_EQ(name(1, 2), QStringLiteral("B5CDD2F4").leftJustified(40, QLatin1Char('0')));
  // A windows-1252 name from the unit reads as its characters.
  sim_->Command(QStringLiteral("name 1 1 436166E9"));
  const CtlRun cafe = On({"status", "--id", "1", "-o", "json"});
  ASSERT_EQ(cafe.code, 0) << cafe.err.toStdString();
  EXPECT_EQ(cafe.Json()["groups"].toArray()[0].toString(), QString::fromUtf8("Café"));

  // What NAME may hold is the window's rule: printable ASCII, and with GBK what GBK writes in two bytes; at most 19
  // bytes. Anything else is a usage error that leaves the unit's name as it was, never a name cut or substituted.
  const struct {
    const char* what;
    QStringList args;
  } refused[] = {
      {"a letter windows-1252 has, outside ASCII", {"Usr0", QString::fromUtf8("Café")}},
      {"Chinese without GBK", {"Usr0", QString::fromUtf8("中文")}},
      {"a character GBK lacks", {"Usr0", QString::fromUtf8("Bass😀"), "--code-page", "GBK"}},
      {"a control character", {"Usr0", QStringLiteral("Ba\tss")}},
      {"20 letters", {"Usr0", QStringLiteral("ABCDEFGHIJKLMNOPQRST")}},
      {"ten GBK characters: 20 bytes", {"Usr0", QString::fromUtf8("中文中文中文中文中文"), "--code-page", "GBK"}},
      {"18 letters and a GBK character", {"Usr0", QString::fromUtf8("ABCDEFGHIJKLMNOPQR中"), "--code-page", "GBK"}},
  };
  for (const auto& c : refused) {
    const CtlRun r = On(QStringList{"store", "--id", "1"} + c.args);
    EXPECT_EQ(r.code, 2) << c.what << ": " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("NAME")) << c.what << ": " << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << c.what;
    EXPECT_EQ(name(1, 1), QStringLiteral("436166E9").leftJustified(40, QLatin1Char('0'))) << c.what;
  }
  // Nine GBK characters and a letter: 19 bytes, whole on the wire.
  const CtlRun nineteen =
      On({"store", "--id", "1", "Usr0", QString::fromUtf8("中文中文中文中文中x"), "--code-page", "GBK"});
  ASSERT_EQ(nineteen.code, 0) << nineteen.err.toStdString();
  EXPECT_EQ(name(1, 1), QStringLiteral("D6D0CEC4D6D0CEC4D6D0CEC4D6D0CEC4D6D07800"));

  const CtlRun unknown = On({"status", "--id", "1", "--code-page", "no-such-page"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_TRUE(unknown.err.contains("no-such-page")) << unknown.err.toStdString();
}

TEST_F(Ctl3, BackupOfThreeUnits) {
  const QString backup = dir_.filePath("backup");
  const CtlRun b = On({"backup", "--max-id", "3", backup, "-o", "json"});
  ASSERT_EQ(b.code, 0) << b.err.toStdString();
  QFile indexFile(QDir(backup).filePath("index.json"));
  ASSERT_TRUE(indexFile.open(QIODevice::ReadOnly));
  const QJsonObject index = QJsonDocument::fromJson(indexFile.readAll()).object();
  const QJsonArray units = index["units"].toArray();
  ASSERT_EQ(units.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const QJsonObject u = units[i].toObject();
    EXPECT_EQ(u["id"].toInt(), i + 1);
    EXPECT_EQ(u["groupNames"].toArray().size(), 20);
    EXPECT_EQ(Lines(QDir(backup).filePath(u["allGroupsFile"].toString())).size(), 20u);
    const std::vector<std::string> active = Lines(QDir(backup).filePath(u["activeGroupFile"].toString()));
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(Payload(active[0]), Payload(sim_->ActiveBlock(i + 1)));
  }
  EXPECT_TRUE(QDir(backup).entryList({"*.tmp", ".*"}, QDir::Files | QDir::Hidden).isEmpty());  // no temporary files
}

// A restore of one unit of a backup of three (--id) brings its changed group back and leaves the others alone.
TEST_F(Ctl3, BackupRestoreOfOneUnitBringsAChangedGroupBack) {
  const QString backup = dir_.filePath("backup");
  const std::string block = sim_->ActiveBlock(1);
  WriteBackup(backup, block, {1, 2, 3});
  const auto name = [this](int unit, int group) {
    return sim_->Command(QStringLiteral("name %1 %2").arg(unit).arg(group)).section(QLatin1Char(' '), -1);
  };
  const QString unit1Name4 = name(1, 4);

  // Unit 2's group 4 changes: another active set stored there.
  ASSERT_EQ(On({"set", "--id", "2", "mute", "mid", "on"}).code, 0);
  ASSERT_EQ(On({"store", "--id", "2", "Usr3", "Changed"}).code, 0);
  sim_->Command(QStringLiteral("recall 2 4"));
  ASSERT_NE(Payload(sim_->ActiveBlock(2)), Payload(block));

  const CtlRun r = On({"restore", "--id", "2", backup, "-o", "json"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonArray restored = r.Json()["units"].toArray();
  ASSERT_EQ(restored.size(), 1);
  EXPECT_EQ(restored[0]["id"].toInt(), 2);
  EXPECT_TRUE(restored[0]["verified"].toBool());
  sim_->Command(QStringLiteral("recall 2 4"));
  EXPECT_EQ(Payload(sim_->ActiveBlock(2)), Payload(block));
  EXPECT_TRUE(name(2, 4).contains(QString::fromLatin1(QByteArray("G3").toHex().toUpper()))) << name(2, 4).toStdString();
  EXPECT_EQ(name(1, 4), unit1Name4);  // unit 1 was not written
}

// A group file with one digit changed (its checksum no longer fits) reaches no unit; the message says which line and
// why. restore checks every file before the first upload.
TEST_F(Ctl3, ADamagedFileSaysWhereAndReachesNoUnit) {
  const std::string block = sim_->ActiveBlock(1);
  std::string changed = block;
  changed[69] = changed[69] == '7' ? '8' : '7';  // High band 1's frequency
  QFile one(dir_.filePath("one.txt"));
  ASSERT_TRUE(one.open(QIODevice::WriteOnly));
  one.write(QByteArray::fromStdString(changed) + "\r\n");
  one.close();
  const std::size_t before = sim_->Received().size();
  const CtlRun put = On({"put", "--id", "1", one.fileName()});
  EXPECT_EQ(put.code, 1);
  static const QRegularExpression why(
      QStringLiteral("one\\.txt: File damaged\\. \\(line 1: checksum [0-9A-F]{2}, its bytes give [0-9A-F]{2}\\)"));
  EXPECT_TRUE(why.match(put.err).hasMatch()) << put.err.toStdString();

  // A backup whose second unit's all-groups file has line 7 changed: nothing is restored, not even the first unit.
  const QString backup = dir_.filePath("backup");
  ASSERT_TRUE(QDir().mkpath(backup));
  QJsonArray units, names;
  for (int g = 0; g < 20; ++g) names.append(QStringLiteral("G%1").arg(g));
  std::string good, groups;
  for (int g = 1; g <= 20; ++g) {
    good += block + "\r\n";
    groups += (g == 7 ? changed : block) + "\r\n";
  }
  for (int id : {1, 2}) {
    QFile all(QDir(backup).filePath(QStringLiteral("all-%1.txt").arg(id))), active(QDir(backup).filePath("active.txt"));
    ASSERT_TRUE(all.open(QIODevice::WriteOnly) && active.open(QIODevice::WriteOnly));
    all.write(QByteArray::fromStdString(id == 2 ? groups : good));
    active.write(QByteArray::fromStdString(block) + "\r\n");
    units.append(QJsonObject{{"id", id}, {"allGroupsFile", QStringLiteral("all-%1.txt").arg(id)},
                             {"activeGroupFile", "active.txt"}, {"groupNames", names}});
  }
  QFile index(QDir(backup).filePath("index.json"));
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  index.write(QJsonDocument(QJsonObject{{"format", "k7310ctl-backup"}, {"version", 1}, {"units", units}}).toJson());
  index.close();
  const CtlRun restore = On({"restore", backup});
  EXPECT_EQ(restore.code, 1);
  EXPECT_TRUE(restore.err.contains("all-2.txt: File damaged. (line 7: checksum")) << restore.err.toStdString();
  EXPECT_EQ(sim_->Received().size(), before) << "a frame went out";
}

// The unit takes the upload silently and keeps what it had: the read-back catches it and names the field.
TEST_F(Ctl3, ADroppedUploadIsCaught) {
  ASSERT_EQ(On({"set", "--id", "1", "gain", "high", "-3.5"}).code, 0);
  const QString file = dir_.filePath("one.txt");
  ASSERT_EQ(On({"get", "--id", "1", file}).code, 0);
  sim_->Command(QStringLiteral("drop-upload 2"));
  const CtlRun put = On({"put", "--id", "2", file, "-o", "json"});
  EXPECT_EQ(put.code, 4) << put.err.toStdString();
  EXPECT_FALSE(put.Json()["verified"].toBool());
  EXPECT_TRUE(put.err.contains("High gain: sent -3.5 dB, unit holds")) << put.err.toStdString();
}

// diff compares a group file with a unit's active group, an all-groups file with its stored groups, or two files,
// and exits as diff(1) does: 0 the same, 1 different, 2 trouble. put --dry-run prints the same and sends only reads.
TEST_F(Ctl3, DiffExitsAsDiffAndPutDryRunSendsNoUpload) {
  const QString file = dir_.filePath("one.txt"), changed = dir_.filePath("changed.txt");
  ASSERT_EQ(On({"set", "--id", "1", "gain", "high", "0"}).code, 0);
  ASSERT_EQ(On({"get", "--id", "1", file}).code, 0);
  const CtlRun same = On({"diff", "--id", "1", file});
  EXPECT_EQ(same.code, 0) << same.err.toStdString();
  EXPECT_TRUE(same.out.isEmpty()) << same.out.toStdString();

  ASSERT_EQ(On({"set", "--id", "1", "gain", "high", "-3.5"}).code, 0);
  ASSERT_EQ(On({"get", "--id", "1", changed}).code, 0);
  const std::size_t before = sim_->Received().size();
  const CtlRun differ = On({"diff", "--id", "1", file});
  EXPECT_EQ(differ.code, 1) << differ.err.toStdString();
  EXPECT_EQ(differ.out.toStdString(), "High output: gain -3.5 -> 0.0 dB\n");
  const CtlRun json = On({"diff", "--id", "1", file, "-o", "json"});
  EXPECT_EQ(json.code, 1) << json.err.toStdString();
  const QJsonObject group = json.Json()["groups"].toArray().at(0).toObject();
  EXPECT_EQ(group["fields"].toArray().at(0)["field"].toString(), "High gain");
  EXPECT_EQ(group["fields"].toArray().at(0)["before"].toString(), "-3.5 dB");
  EXPECT_EQ(group["fields"].toArray().at(0)["after"].toString(), "0.0 dB");
  const CtlRun dry = On({"put", "--id", "1", "--dry-run", file});
  EXPECT_EQ(dry.code, 0) << dry.err.toStdString();
  EXPECT_EQ(dry.out.toStdString(), "High output: gain -3.5 -> 0.0 dB\n");
  for (const std::string& hex : HexesSince(*sim_, before))
    EXPECT_NE(hex.substr(8, 2), "A1") << "a write went out: " << hex;
  EXPECT_EQ(sim_->ActiveBlock(1).substr(20, 640), Lines(changed)[0].substr(20, 640)) << "the unit's group changed";

  // Two files, no unit.
  const CtlRun files = Ctl({"diff", file, changed});
  EXPECT_EQ(files.code, 1) << files.err.toStdString();
  EXPECT_EQ(files.out.toStdString(), "High output: gain 0.0 -> -3.5 dB\n");
  EXPECT_EQ(Ctl({"diff", file, file}).code, 0);

  // The 20 stored groups against an all-groups file (a backup's) with group 3 replaced.
  const QString backup = dir_.filePath("backup");
  ASSERT_EQ(On({"backup", "--max-id", "1", backup}).code, 0);
  const QString allFile = QDir(backup).filePath("unit-1-groups.txt");
  EXPECT_EQ(On({"diff", "--id", "1", allFile}).code, 0);
  std::vector<std::string> lines = Lines(allFile);
  ASSERT_EQ(lines.size(), 20u);
  std::string other = Lines(changed)[0];
  const std::string all3 = dir_.filePath("all3.txt").toStdString();
  // Stored group 3's header with the changed group's payload, and the checksum that fits them.
  lines[2] = lines[2].substr(0, 20) + other.substr(20, 640) + "00AA";
  char checksum[3];
  std::snprintf(checksum, sizeof checksum, "%02X", BlockChecksum(lines[2]));
  lines[2].replace(660, 2, checksum);
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  WriteFile(QString::fromStdString(all3), QByteArray::fromStdString(text));
  const CtlRun groups = On({"diff", "--id", "1", QString::fromStdString(all3)});
  EXPECT_EQ(groups.code, 1) << groups.err.toStdString();
  EXPECT_TRUE(groups.out.startsWith("group 3: ")) << groups.out.toStdString();
  EXPECT_TRUE(groups.out.endsWith("groups identical: 1, 2, 4-20; differing: 3\n")) << groups.out.toStdString();

  // restore --dry-run: a backup against the unit it came from (names too) is identical, and nothing is written.
  const std::size_t beforeRestore = sim_->Received().size();
  const CtlRun dryRestore = On({"restore", "--id", "1", "--dry-run", backup});
  EXPECT_EQ(dryRestore.code, 0) << dryRestore.err.toStdString();
  EXPECT_EQ(dryRestore.out.toStdString(),
            "unit 1: groups identical: 1-20; differing: none; active group identical\n");
  for (const std::string& hex : HexesSince(*sim_, beforeRestore))
    EXPECT_NE(hex.substr(8, 2), "A1") << "a write went out: " << hex;

  // Trouble: 2, whatever its kind.
  const QList<QStringList> trouble = {{"diff", "--id", "9", "--timeout", "1000", file},
                                      {"diff", "--id", "1", dir_.filePath("none.txt")},
                                      {"diff", "--id", "1"}};
  for (const QStringList& args : trouble) EXPECT_EQ(On(args, kLimitMs).code, 2) << args.join(' ').toStdString();
  EXPECT_EQ(Ctl({"diff", file, allFile}).code, 2);
  EXPECT_EQ(Ctl({"diff", file}).code, 2);
}

// A relative --port is a path from the current folder (Qt alone would look for it under /dev); a port that cannot be
// opened is named with its reason and ends the tool with exit 1, a port another program holds as "port busy", whatever
// name either program gives it.
TEST_F(Ctl3, PortPathsAndPortsThatCannotBeOpened) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath("run"));
  ASSERT_TRUE(QFile::link(port_, dir_.filePath("run/k7310")));
  const CtlRun search = Ctl({"search", "--port", "run/k7310", "--max-id", "3", "-o", "json"}, kLimitMs, dir_.path());
  ASSERT_EQ(search.code, 0) << search.err.toStdString();
  QList<int> ids;
  for (const QJsonValue& u : search.Json()["units"].toArray()) {
    ids << u["id"].toInt();
    EXPECT_EQ(u["port"].toString(), dir_.filePath("run/k7310"));
  }
  EXPECT_EQ(ids, (QList<int>{1, 2, 3}));

  for (const QStringList& args : QList<QStringList>{{"search", "--port", "run/none"},
                                                    {"status", "--port", "run/none", "--id", "1"}}) {
    const CtlRun missing = Ctl(args, kLimitMs, dir_.path());
    EXPECT_EQ(missing.code, 1) << args.join(' ').toStdString();
    EXPECT_TRUE(missing.err.contains(dir_.filePath("run/none") + ": no such port")) << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty()) << missing.out.toStdString();
  }

  // serve holds the line by its device path; the others come by the link.
  QProcess serve;
  serve.start(QStringLiteral(K7310_CTL_PATH), {"serve", "--port", port_, "--id", "1", "--listen", "127.0.0.1:0"});
  QByteArray err;
  ASSERT_TRUE(WaitUntil(
      [&] {
        err += serve.readAllStandardError();
        return err.contains("serving unit 1") || serve.state() == QProcess::NotRunning;
      },
      kLimitMs));
  ASSERT_TRUE(err.contains("serving unit 1")) << err.toStdString();
  for (const QStringList& args : QList<QStringList>{{"search", "--port", "run/k7310", "--max-id", "3"},
                                                    {"status", "--port", "run/k7310", "--id", "2"}}) {
    const CtlRun busy = Ctl(args, kLimitMs, dir_.path());
    EXPECT_EQ(busy.code, 1) << args.join(' ').toStdString() << ": " << busy.err.toStdString();
    EXPECT_TRUE(busy.err.contains(dir_.filePath("run/k7310") + ": port busy")) << busy.err.toStdString();
    EXPECT_FALSE(busy.out.contains("no unit found")) << busy.out.toStdString();
  }
  ::kill(static_cast<pid_t>(serve.processId()), SIGINT);
  ASSERT_TRUE(serve.waitForFinished(kLimitMs));
  EXPECT_EQ(serve.exitCode(), 0);
  // Free again once serve has ended.
  const CtlRun after = Ctl({"status", "--port", "run/k7310", "--id", "2"}, kLimitMs, dir_.path());
  EXPECT_EQ(after.code, 0) << after.err.toStdString();
}

// set shows what the unit holds: a value beyond the range is refused with the range and nothing is sent; a value
// between steps takes the nearest, and the line says which. status, read from the unit afresh, agrees, with a line a
// channel. put refuses a file of all groups and points to restore.
TEST_F(Ctl3, SetShowsWhatTheUnitHolds) {
  const std::string before = Payload(sim_->ActiveBlock(2));
  const CtlRun beyond = On({"set", "--id", "2", "gain", "high", "9"});
  EXPECT_EQ(beyond.code, 2);
  EXPECT_TRUE(beyond.err.contains("-20.0..+5.0 dB")) << beyond.err.toStdString();
  EXPECT_EQ(Payload(sim_->ActiveBlock(2)), before);

  const CtlRun set = On({"set", "--id", "2", "gain", "high", "4.96"});
  ASSERT_EQ(set.code, 0) << set.err.toStdString();
  EXPECT_EQ(set.out.toStdString(), "unit 2: gain high +5.0 dB\n");
  const CtlRun delay = On({"set", "--id", "2", "delay", "main", "2.5ms"});
  ASSERT_EQ(delay.code, 0) << delay.err.toStdString();
  EXPECT_EQ(delay.out.toStdString(), "unit 2: delay main 119 steps (2.499 ms)\n");

  const CtlRun json = On({"status", "--id", "2", "-o", "json"});
  ASSERT_EQ(json.code, 0) << json.err.toStdString();
  const QJsonObject unit = json.Json();
  EXPECT_DOUBLE_EQ(unit["outputs"].toObject()["high"].toObject()["gainDb"].toDouble(), 5.0);
  EXPECT_EQ(unit["main"].toObject()["delaySteps"].toInt(), 119);
  const CtlRun human = On({"status", "--id", "2"});
  ASSERT_EQ(human.code, 0) << human.err.toStdString();
  const QStringList lines = human.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 5) << human.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith("ID 2  temperature")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("  high  gain +5.0 dB  mute ")) << lines[1].toStdString();
  EXPECT_TRUE(lines[4].startsWith("  main  volume ")) << lines[4].toStdString();
  EXPECT_TRUE(lines[4].endsWith("delay 119 steps (2.499 ms)")) << lines[4].toStdString();

  const QString one = dir_.filePath("one.txt"), all = dir_.filePath("all.txt");
  ASSERT_EQ(On({"get", "--id", "2", one}).code, 0);
  QFile f(all);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  for (int g = 0; g < 20; ++g) f.write(QByteArray::fromStdString(Lines(one)[0]) + "\r\n");
  f.close();
  const CtlRun put = On({"put", "--id", "2", all});
  EXPECT_EQ(put.code, 2);
  EXPECT_TRUE(put.err.contains("use restore", Qt::CaseInsensitive)) << put.err.toStdString();
}

// A restore brings the names back with the groups (they travel in the store frame), and its read-back compares them;
// the active set ends as the backup has it. Interrupted, it says which groups it wrote: the unit is partly restored.
TEST_F(Ctl3, BackupThenRestoreBringsTheNamesBackAndAnInterruptSaysWhatWasWritten) {
  const QString backup = dir_.filePath("backup");
  const auto name = [this](int group) {
    return sim_->Command(QStringLiteral("name 1 %1").arg(group)).section(QLatin1Char(' '), -1);
  };
  // A name that fills the field, with a byte outside ASCII ("Caf\xE9 ..."): it goes back as the unit's 20 bytes.
  sim_->Command(QStringLiteral("name 1 7 436166E920616E642062617220616E6420676F21"));
  const QString name7 = name(7);
  ASSERT_TRUE(name7.contains(QStringLiteral("436166E920616E642062617220616E6420676F21"))) << name7.toStdString();
  ASSERT_EQ(On({"backup", "--max-id", "1", backup}).code, 0);
  const QString name5 = name(5), name12 = name(12);
  const std::string active = Payload(sim_->ActiveBlock(1));
  sim_->Command(QStringLiteral("name 1 5 4F74686572"));  // "Other"
  sim_->Command(QStringLiteral("name 1 12 4F74686572"));
  sim_->Command(QStringLiteral("name 1 7 4F74686572"));
  ASSERT_NE(name(5), name5);
  ASSERT_EQ(On({"set", "--id", "1", "gain", "high", "-7"}).code, 0);

  const CtlRun r = On({"restore", "--id", "1", backup, "-o", "json"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.Json()["units"].toArray()[0].toObject()["verified"].toBool());
  EXPECT_EQ(name(5), name5);
  EXPECT_EQ(name(12), name12);
  EXPECT_EQ(name(7), name7);
  EXPECT_EQ(Payload(sim_->ActiveBlock(1)), active);

  // Interrupted once the third group's store has gone (the group under way is finished first).
  QProcess p;
  p.start(QStringLiteral(K7310_CTL_PATH), {"restore", "--port", port_, "--id", "1", backup});
  const auto stores = [this] {
    int n = 0;
    for (const WireLine& l : sim_->Received())
      n += l.hex.size() == 64 && l.hex.substr(8, 2) == "A1" && l.hex.substr(12, 2) == "27";
    return n;
  };
  const int storesBefore = stores();
  ASSERT_TRUE(WaitUntil([&] { return stores() >= storesBefore + 3; }, kLimitMs)) << "no third store";
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(kLimitMs));
  EXPECT_EQ(p.exitCode(), 1);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  static const QRegularExpression told(QStringLiteral(
      "unit 1: restore interrupted: groups written \\(block and name\\): 1-(\\d+); not written: (\\d+)-20\\. "
      "The unit is now partly restored\\."));
  const QRegularExpressionMatch m = told.match(err);
  ASSERT_TRUE(m.hasMatch()) << err.toStdString();
  EXPECT_GE(m.captured(1).toInt(), 3);
  EXPECT_EQ(m.captured(2).toInt(), m.captured(1).toInt() + 1);
  // The active set was put back all the same.
  EXPECT_EQ(Payload(sim_->ActiveBlock(1)), active);
}

// The tool reads and writes regular files only: a FIFO (which would hang it), a device node (which a write would
// replace: /dev/null as root) or a folder is refused with its kind named, exit 1, before the unit is asked; the
// special file stays as it was.
TEST_F(Ctl3, FilesThatAreNotRegularAreRefused) {
  const QString fifo = dir_.filePath("fifo"), device = dir_.filePath("null"), folder = dir_.filePath("folder");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/null", device));
  ASSERT_TRUE(QDir().mkpath(folder));
  // A backup whose index.json is a FIFO.
  const QString fifoBackup = dir_.filePath("fifo-backup");
  ASSERT_TRUE(QDir().mkpath(fifoBackup));
  ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(fifoBackup).filePath("index.json")).constData(), 0600), 0);
  const struct {
    QStringList args;
    const char* told;
  } cases[] = {
      {{"get", "--id", "1", fifo}, "fifo: not a regular file: a FIFO"},
      {{"get", "--id", "1", device}, "null: not a regular file: a character device"},
      {{"get", "--id", "1", folder}, "folder: not a regular file: a folder"},
      {{"put", "--id", "1", fifo}, "fifo: not a regular file: a FIFO"},
      {{"put", "--id", "1", device}, "null: not a regular file: a character device"},
      {{"put", "--id", "1", folder}, "folder: not a regular file: a folder"},
      {{"restore", "--id", "1", fifoBackup}, "index.json: not a regular file: a FIFO"},
      {{"backup", "--max-id", "1", fifo}, "fifo: not a folder"},
  };
  const std::size_t before = sim_->Received().size();
  for (const auto& c : cases) {
    const CtlRun r = On(c.args);
    EXPECT_EQ(r.code, 1) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String(c.told))) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }
  EXPECT_EQ(sim_->Received().size(), before) << "a frame went out";
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(QFileInfo(device).symLinkTarget(), "/dev/null");
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_TRUE(QDir(folder).isEmpty());

  // A symbolic link to a regular file is written through: the file it names gets the group, the link stays.
  const QString file = dir_.filePath("file.txt"), link = dir_.filePath("link.txt");
  WriteFile(file, "old\r\n");
  ASSERT_TRUE(QFile::link(file, link));
  const CtlRun get = On({"get", "--id", "1", link});
  ASSERT_EQ(get.code, 0) << get.err.toStdString();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  ASSERT_EQ(Lines(file).size(), 1u);
  EXPECT_EQ(Payload(Lines(file)[0]), Payload(sim_->ActiveBlock(1)));
}

// What goes to stdout must get there: a full disk fails the run with the system's reason, as the GNU tools do.
TEST_F(Ctl3, AWriteErrorOnStdoutFails) {
  for (const QStringList& args : QList<QStringList>{{"get", "--port", port_, "--id", "1"},
                                                    {"status", "--port", port_, "--id", "1", "-o", "json"},
                                                    {"--help"}}) {
    QProcess p;
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(QStringLiteral(K7310_CTL_PATH), args);
    ASSERT_TRUE(p.waitForFinished(kLimitMs)) << args.join(' ').toStdString();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1) << args.join(' ').toStdString() << ": " << err.toStdString();
    EXPECT_TRUE(err.contains("k7310ctl: write error: No space left on device")) << err.toStdString();
  }
}

// put on a FIFO nobody writes to neither hangs nor ignores SIGTERM: the FIFO is refused at once (a swap between the
// check and the open cannot make it wait either).
TEST_F(Ctl3, PutOnAFifoEndsAndHeedsSigterm) {
  const QString fifo = dir_.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QProcess p;
  p.start(QStringLiteral(K7310_CTL_PATH), {"put", "--port", port_, "--id", "1", fifo});
  ASSERT_TRUE(p.waitForStarted(kLimitMs));
  // SIGTERM once the tool handles it (before that it would simply die of it, proving nothing).
  const auto handlesSigterm = [&] {
    QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
    if (!status.open(QIODevice::ReadOnly)) return true;  // gone already
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("SigCgt:"))
        return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
    return false;
  };
  ASSERT_TRUE(WaitUntil([&] { return p.state() != QProcess::Running || handlesSigterm(); }, kLimitMs));
  if (p.state() == QProcess::Running && p.processId() > 0) ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(kLimitMs)) << "put still waits on the FIFO";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_TRUE(err.contains("fifo: not a regular file: a FIFO")) << err.toStdString();
}

// A backup index is checked field by field before anything reaches a unit; a fault names its field (and a JSON
// syntax error its line).
TEST_F(Ctl3, RestoreNamesTheFaultyFieldOfItsIndex) {
  const QString backup = dir_.filePath("backup");
  const QJsonObject good = WriteBackup(backup, sim_->ActiveBlock(1), {1, 2});
  const auto withUnit = [&](int i, const char* key, const QJsonValue& value) {
    QJsonObject index = good;
    QJsonArray units = index["units"].toArray();
    QJsonObject u = units[i].toObject();
    if (value.isUndefined())
      u.remove(QLatin1String(key));
    else
      u[QLatin1String(key)] = value;
    units[i] = u;
    index["units"] = units;
    return QJsonDocument(index).toJson();
  };
  QJsonArray nineteen = good["units"][0]["groupNames"].toArray();
  nineteen.removeLast();
  QJsonArray notHex;
  for (int g = 0; g < 20; ++g) notHex.append(g == 4 ? "4G" : "41");
  const struct {
    QByteArray index;
    const char* told;
  } cases[] = {
      {withUnit(1, "id", 0), "index.json: units[1].id: 0 is not a unit ID 1..255"},
      {withUnit(1, "id", 256), "index.json: units[1].id: 256 is not a unit ID 1..255"},
      {withUnit(0, "id", "1"), "index.json: units[0].id: \"1\" is not a unit ID 1..255"},
      {withUnit(0, "id", 1.5), "index.json: units[0].id: 1.5 is not a unit ID 1..255"},
      {withUnit(0, "id", QJsonValue::Undefined), "index.json: units[0].id: missing is not a unit ID 1..255"},
      {withUnit(1, "id", 1), "index.json: units[1].id: unit 1 is listed twice"},
      {withUnit(0, "allGroupsFile", "../all.txt"),
       "index.json: units[0].allGroupsFile: \"../all.txt\" is not a file name in the backup's folder"},
      {withUnit(1, "groupNames", nineteen), "index.json: units[1].groupNames: must list the 20 names"},
      {withUnit(0, "groupNameBytes", notHex), "index.json: units[0].groupNameBytes[4]: \"4G\" is not hexadecimal"},
      {"{\"format\": \"k7310ctl-backup\",\n \"version\": 1,\n \"units\": [{\"id\": 1,}]}",
       "index.json: line 3: not JSON"},
      {"{\"format\": \"k7310ctl-backup\", \"version\": 2, \"units\": []}",
       "index.json: version: 2 is not a version this tool reads"},
  };
  const std::size_t before = sim_->Received().size();
  for (const auto& c : cases) {
    WriteFile(QDir(backup).filePath("index.json"), c.index);
    const CtlRun r = On({"restore", "--id", "1", backup});
    EXPECT_EQ(r.code, 1) << c.told << ": " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String(c.told))) << r.err.toStdString();
  }
  // A sound index that lacks the unit asked for, or whose files are gone or hold no group.
  WriteFile(QDir(backup).filePath("index.json"), QJsonDocument(good).toJson());
  const CtlRun absent = On({"restore", "--id", "9", backup});
  EXPECT_EQ(absent.code, 1);
  EXPECT_TRUE(absent.err.contains("no unit 9 in it")) << absent.err.toStdString();
  WriteFile(QDir(backup).filePath("active.txt"), "");
  const CtlRun empty = On({"restore", "--id", "1", backup});
  EXPECT_EQ(empty.code, 1);
  EXPECT_TRUE(empty.err.contains("active.txt: File damaged. (empty)")) << empty.err.toStdString();
  ASSERT_TRUE(QFile::remove(QDir(backup).filePath("all.txt")));
  const CtlRun gone = On({"restore", "--id", "1", backup});
  EXPECT_EQ(gone.code, 1);
  EXPECT_TRUE(gone.err.contains("all.txt: No such file or directory")) << gone.err.toStdString();
  EXPECT_EQ(sim_->Received().size(), before) << "a frame went out";
}

// A backup that stops half-way (a unit stops answering) leaves the earlier backup whole and removes its unfinished
// folder; a backup that ends keeps the earlier one as DIR.previous.
TEST_F(Ctl3, StoppedBackupLeavesTheEarlierOneWhole) {
  const QString backup = dir_.filePath("backup"), previous = backup + ".previous";
  ASSERT_EQ(On({"backup", "--max-id", "2", backup}).code, 0);
  const std::map<QString, QByteArray> earlier = Contents(backup);
  ASSERT_EQ(earlier.size(), 5u);
  ASSERT_EQ(On({"set", "--id", "1", "gain", "high", "-6"}).code, 0);  // a new backup of unit 1 differs

  QProcess p;
  p.start(QStringLiteral(K7310_CTL_PATH),
          {"backup", "--port", port_, "--max-id", "2", "--timeout", "3000", backup});
  ASSERT_TRUE(p.waitForStarted(kLimitMs));
  // Unit 2 falls silent once unit 1 is written (into the new folder beside the backup).
  const auto unit1Written = [&] {
    for (const QString& d : QDir(dir_.path()).entryList({"backup.new-*"}, QDir::Dirs))
      if (QFileInfo::exists(QDir(dir_.filePath(d)).filePath("unit-1-active.txt"))) return true;
    return false;
  };
  ASSERT_TRUE(WaitUntil([&] { return unit1Written() || p.state() != QProcess::Running; }, kLimitMs));
  ASSERT_TRUE(unit1Written()) << p.readAllStandardError().toStdString();
  sim_->Command(QStringLiteral("silent 2"));
  ASSERT_TRUE(p.waitForFinished(kLimitMs));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 3) << err.toStdString();
  EXPECT_TRUE(err.contains("the backup stopped: the earlier backup in " + backup +
                           " is untouched; the unfinished one was removed"))
      << err.toStdString();
  EXPECT_EQ(Contents(backup), earlier);
  EXPECT_FALSE(QFileInfo::exists(previous));
  EXPECT_TRUE(QDir(dir_.path()).entryList({"backup.new-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());

  sim_->Command(QStringLiteral("talk 2"));
  const CtlRun again = On({"backup", "--max-id", "1", backup, "-o", "json"});
  ASSERT_EQ(again.code, 0) << again.err.toStdString();
  EXPECT_EQ(again.Json()["previous"].toString(), previous);
  EXPECT_EQ(Contents(previous), earlier);
  const std::vector<std::string> active = Lines(QDir(backup).filePath("unit-1-active.txt"));
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(Payload(active[0]), Payload(sim_->ActiveBlock(1)));
  EXPECT_FALSE(QFileInfo::exists(QDir(backup).filePath("unit-2-active.txt")));

  // A folder of other files is no place for a backup: it would be moved aside.
  const QString other = dir_.filePath("other");
  QDir().mkpath(other);
  WriteFile(QDir(other).filePath("notes.txt"), "mine");
  const CtlRun refused = On({"backup", "--max-id", "1", other});
  EXPECT_EQ(refused.code, 1);
  EXPECT_TRUE(refused.err.contains("holds files that are not a backup's (notes.txt)")) << refused.err.toStdString();
}

// A restore of several units that stops at one (it does not answer) says which units hold the backup now.
TEST_F(Ctl3, StoppedRestoreNamesTheUnitsWritten) {
  const QString backup = dir_.filePath("backup");
  WriteBackup(backup, sim_->ActiveBlock(1), {1, 2, 3});
  sim_->Command(QStringLiteral("silent 2"));
  const CtlRun r = On({"restore", "--no-verify", "--timeout", "3000", backup});
  EXPECT_EQ(r.code, 3) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("unit 2 does not answer")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("units restored: 1; not restored: 2, 3")) << r.err.toStdString();
}

// serve: the HTTP API over the tool's own connection, on the port it names, until interrupted.
TEST_F(Ctl3, ServeAnswersOverHttpUntilInterrupted) {
  QProcess p;
  p.start(QStringLiteral(K7310_CTL_PATH), {"serve", "--port", port_, "--id", "2", "--listen", "127.0.0.1:0"});
  QByteArray err;
  static const QRegularExpression serving(QStringLiteral("serving unit 2 on (http://127\\.0\\.0\\.1:\\d+)/api/v1"));
  QRegularExpressionMatch m;
  ASSERT_TRUE(WaitUntil(
      [&] {
        err += p.readAllStandardError();
        m = serving.match(QString::fromUtf8(err));
        return m.hasMatch();
      },
      kLimitMs))
      << err.toStdString();
  const QString base = m.captured(1);
  QNetworkAccessManager net;
  const auto answer = [&](QNetworkReply* reply) {
    EXPECT_TRUE(WaitUntil([&] { return reply->isFinished(); }, kLimitMs));
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return std::make_pair(code, body);
  };
  const auto [code, unit] = answer(net.get(QNetworkRequest(QUrl(base + QStringLiteral("/api/v1/units/2")))));
  EXPECT_EQ(code, 200);
  EXPECT_EQ(unit["id"].toInt(), 2);
  EXPECT_EQ(unit["state"].toString(), "connected");
  // A change says it is JSON, as every change to the API does; without that a browser could send it.
  QNetworkRequest mute(QUrl(base + QStringLiteral("/api/v1/units/2/outputs/low/mute?on=1")));
  EXPECT_EQ(answer(net.post(mute, QByteArray())).first, 403);
  mute.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  const auto [muteCode, muted] = answer(net.post(mute, QByteArray()));
  EXPECT_EQ(muteCode, 200);
  EXPECT_EQ(answer(net.get(QNetworkRequest(QUrl(base + QStringLiteral("/api/v1/units/3"))))).first, 404);

  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(kLimitMs));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace
}  // namespace k7310::test
