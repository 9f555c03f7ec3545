// k7310ctl show and edit run as a program on group files, with no unit and no port: what a script sees (exit codes,
// lines, JSON) and the bytes left on disk.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "presets/group_file.h"
#include "protocol/group_block.h"
#include "tests/support/test_app.h"
#include "tests/unit/protocol_fixtures.h"

namespace k7310::test {
namespace {

// One finished run of the tool. code is the exit code, or -1 when the process crashed. Json()
// parses stdout as one object; output that is not a JSON object gives an empty object, so later
// lookups fail their expectations instead of crashing.
struct CtlRun {
  int code = -1;
  QString out, err;
  QJsonObject Json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// Runs the binary at the build-configured K7310_CTL_PATH without a shell, so each argument arrives
// unsplit. A run longer than 60 s is recorded as a failure naming the command, but whatever output
// was read is still returned.
CtlRun Ctl(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(K7310_CTL_PATH), args);
  EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

QByteArray Read(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

void Write(const QString& path, const std::string& text) {
  QFile f(path);
  // On failure, ASSERT_TRUE ends only this helper; the calling test goes on with the file
  // unwritten.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.data(), static_cast<qint64>(text.size()));
}

// The neutral block with group-specific values (High gain index = 100 + n), its checksum fitting.
std::string GroupBlock(int n) {
  std::string b = NeutralBlockText();
  PutByte(b, 10, 100 + n);
  // The checksum at byte 330 is recomputed after byte 10 is set. Computed before, it would no
  // longer fit, and the tool would report the file damaged.
  PutByte(b, 330, BlockChecksum(b));
  return b;
}

std::string AllGroups() {
  std::vector<std::string> blocks;
  for (int n = 1; n <= kAllGroupsFileLines; ++n) blocks.push_back(GroupBlock(n));
  return GroupFileText(blocks);
}

// The block bytes (0..331) in which two block texts differ.
std::vector<std::size_t> DifferingBytes(const std::string& a, const std::string& b) {
  std::vector<std::size_t> out;
  // Each byte is two hex characters, so byte n is at characters 2n and 2n+1. Byte 10 is characters
  // 20–21, and byte 330 is characters 660–661.
  for (std::size_t n = 0; n < kBlockSize; ++n)
    if (a.substr(2 * n, 2) != b.substr(2 * n, 2)) out.push_back(n);
  return out;
}

class CtlOffline : public ::testing::Test {
 protected:
  // Runs before each test, so every test starts from fresh files: one.grp holds the neutral block
  // alone, and all.grp holds one marked block per group. The temporary folder goes away with the
  // fixture.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    one = dir.filePath(QStringLiteral("one.grp"));
    all = dir.filePath(QStringLiteral("all.grp"));
    Write(one, GroupFileText(std::vector<std::string>{NeutralBlockText()}));
    Write(all, AllGroups());
  }
  QTemporaryDir dir;
  QString one, all;
};

TEST_F(CtlOffline, ShowPrintsEveryFieldByNameAndValueAndAsJson) {
  const CtlRun human = Ctl({"show", one});
  ASSERT_EQ(human.code, 0) << human.err.toStdString();
  const QStringList lines = human.out.trimmed().split(QLatin1Char('\n'));
  // 35 fields of each output, 31 of Main, recoup and BTL mode.
  EXPECT_EQ(lines.size(), 3 * 35 + 31 + 2);
  EXPECT_TRUE(lines.contains(QStringLiteral("Main volume: 0.0 dB"))) << human.out.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("High mute: on")));
  // filter() matches substrings, so this checks that the field appears exactly once, not that it
  // fills the line.
  EXPECT_EQ(lines.filter(QStringLiteral("Mid band 1 Q: ")).size(), 1);
  EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Low band [1-6] frequency: [0-9.]+ Hz$"))).size(), 6);

  const CtlRun json = Ctl({"show", one, "-o", "json"});
  ASSERT_EQ(json.code, 0);
  const QJsonObject o = json.Json();
  EXPECT_TRUE(o["group"].isNull());
  // JSON gives the raw index where the text line gives decibels. Index 301, the top of edit's
  // 0..301 range, is the line printed as 0.0 dB.
  EXPECT_EQ(o["main"].toObject()["volume"].toInt(), 301);
  EXPECT_EQ(o["outputs"].toObject()["high"].toObject()["muted"].toBool(), false);
  EXPECT_EQ(o["fields"].toArray().size(), lines.size());
  EXPECT_EQ(o["fields"].toArray()[0].toObject()["field"].toString(), QStringLiteral("High gain"));

  const CtlRun group = Ctl({"show", all, "--group", "7", "-o", "json"});
  ASSERT_EQ(group.code, 0) << group.err.toStdString();
  EXPECT_EQ(group.Json()["group"].toInt(), 7);
  // Group 7's High gain index is 107; the first line's value differs from group 8's.
  EXPECT_NE(group.Json()["outputs"].toObject()["high"].toObject()["gainDb"],
            Ctl({"show", all, "--group", "8", "-o", "json"}).Json()["outputs"].toObject()["high"].toObject()["gainDb"]);
}

TEST_F(CtlOffline, WhatIsNoGroupToShowOrEditIsRefusedWithItsReason) {
  std::string damaged = NeutralBlockText();
  damaged[100] = damaged[100] == '0' ? '1' : '0';
  const QString bad = dir.filePath(QStringLiteral("bad.grp"));
  Write(bad, damaged + "\r\n");
  const QByteArray before = Read(bad);
  // Exit 2 where the arguments alone are out of range or malformed. Exit 1 where the file's
  // content or shape refuses the command: damaged, the wrong kind of group file, or missing.
  const struct {
    QStringList args;
    int code;
    const char* says;
  } cases[] = {
      {{"show", bad}, 1, "File damaged. (line 1: checksum"},
      {{"edit", bad, "set", "btl", "1"}, 1, "File damaged."},
      {{"show", all}, 1, "holds all 20 stored groups: choose one with --group N"},
      {{"show", one, "--group", "2"}, 1, "holds one group"},
      {{"show", all, "--group", "21"}, 2, "--group takes 1..20"},
      {{"edit", one, "set", "volume", "999"}, 2, "0..301"},
      {{"edit", one, "put", "btl", "1"}, 2, "edit takes FILE set WHAT"},
      {{"show", dir.filePath(QStringLiteral("none.grp"))}, 1, "none.grp"},
  };
  // Read before any run, so the last checks can show that no refused command rewrote either file.
  const QByteArray oneBefore = Read(one);
  for (const auto& c : cases) {
    const CtlRun r = Ctl(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
  }
  EXPECT_EQ(Read(bad), before);
  EXPECT_EQ(Read(one), oneBefore);
}

TEST_F(CtlOffline, EditChangesExactlyItsValueWithTheWordsOfSetAndWritesTheFileWhole) {
  const CtlRun r = Ctl({"edit", one, "set", "gain", "high", "-3"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), one + QStringLiteral(": gain high -3.0 dB"));
  const QByteArray text = Read(one);
  // 332 bytes as 664 hex characters plus CR LF make 666. The edit rewrites the whole line,
  // including its ending.
  ASSERT_EQ(text.size(), 666);
  EXPECT_TRUE(text.endsWith("\r\n"));
  const std::string block = text.left(664).toStdString();
  EXPECT_TRUE(IsWholeBlock(block));
  // The High output's gain (block byte 10) and the checksum, nothing else.
  EXPECT_EQ(DifferingBytes(NeutralBlockText(), block), (std::vector<std::size_t>{10, 330}));
  const QJsonObject shown = Ctl({"show", one, "-o", "json"}).Json();
  EXPECT_DOUBLE_EQ(shown["outputs"].toObject()["high"].toObject()["gainDb"].toDouble(), -3.0);

  // A delay in ms, Main: the Main settings' delay word, both bytes (381 steps).
  const CtlRun delay = Ctl({"edit", one, "set", "delay", "main", "8ms", "-o", "json"});
  ASSERT_EQ(delay.code, 0) << delay.err.toStdString();
  EXPECT_TRUE(delay.Json()["setting"].toString().startsWith(QStringLiteral("delay main ")));
  EXPECT_TRUE(delay.Json()["changed"].toBool());
  const std::string after = Read(one).left(664).toStdString();
  // Record 27 starts at byte 10 + 8 × 27 = 226, so the delay word is bytes 230 and 231. 381 steps
  // exceeds 255, so both bytes change, along with the checksum.
  EXPECT_EQ(DifferingBytes(block, after), (std::vector<std::size_t>{10 + 8 * 27 + 4, 10 + 8 * 27 + 5, 330}));

  // The value the file holds already: nothing to write.
  const CtlRun same = Ctl({"edit", one, "set", "delay", "main", "8ms", "-o", "json"});
  ASSERT_EQ(same.code, 0);
  EXPECT_FALSE(same.Json()["changed"].toBool());
  EXPECT_EQ(Read(one).left(664).toStdString(), after);
}

TEST_F(CtlOffline, EditOfOneGroupOfAnAllGroupsFileKeepsTheOther19Lines) {
  const QByteArray before = Read(all);
  const CtlRun r = Ctl({"edit", all, "--group", "5", "set", "mute", "low", "on"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QByteArray after = Read(all);
  ASSERT_EQ(after.size(), before.size());
  const CheckedAllGroupsFile was = CheckAllGroupsFile(before.toStdString());
  const CheckedAllGroupsFile now = CheckAllGroupsFile(after.toStdString());
  ASSERT_EQ(now.result, FileCheck::Ok);
  // Index 4 is group 5, since --group counts from 1. Every other parsed block must equal the one
  // read before the edit.
  for (int n = 0; n < kAllGroupsFileLines; ++n)
    if (n != 4) {
      EXPECT_EQ(now.blocks[n], was.blocks[n]) << "line " << n + 1;
    }
  // The Low output's on byte (record 18, byte 1) and the checksum.
  EXPECT_EQ(DifferingBytes(was.blocks[4], now.blocks[4]), (std::vector<std::size_t>{10 + 8 * 18 + 1, 330}));
}

// undo and redo talk to a served API at the address given: something else there (an answer without end, or one
// that is not the API's JSON) is refused with a clear line and exit 1, never read whole or taken as done.
TEST(CtlHistoryClient, AnAnswerThatIsNotTheApisIsRefused) {
  struct Case {
    const char* name;
    bool endless;
    const char* told;
  };
  for (const Case& c : {Case{"endless", true, "the answer is larger than the API's answers; not read"},
                        Case{"not JSON", false, "HTTP 200 with an answer that is not the API's JSON"}}) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The zeroed address leaves port 0, so bind gets a free port chosen by the kernel. getsockname
    // reads that port back for the --api URL.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // Serves one connection: it reads the request once, answers, and closes. If accept fails it
    // returns at once, so join cannot wait forever.
    std::thread server([&] {
      const int client = ::accept(listener, nullptr, nullptr);
      if (client < 0) return;
      char request[4096];
      (void)::recv(client, request, sizeof request, 0);
      // The endless answer has no Content-Length, so only closing the connection could end it. The
      // other is a complete five-byte body that is not JSON.
      const std::string head = c.endless ? "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n"
                                         : "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
      (void)::send(client, head.data(), head.size(), MSG_NOSIGNAL);
      const std::string chunk(4096, 'x');
      // Up to 4096 chunks of 4096 bytes (16 MiB) follow. Once the tool stops reading and closes,
      // send fails and the loop ends. MSG_NOSIGNAL keeps that failure from raising SIGPIPE in the
      // test process.
      for (int i = 0; c.endless && i < 4096; ++i)
        if (::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
      ::close(client);
    });
    const CtlRun r = Ctl({"undo", "--id", "1", "--api",
                          QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port))});
    // Joined before the listener is closed and before c changes, since the thread captures both by
    // reference.
    server.join();
    ::close(listener);
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_TRUE(r.err.contains(QLatin1String(c.told))) << c.name << ": " << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << c.name;
  }
}

}  // namespace
}  // namespace k7310::test
