// k7310ctl eq import run as a program against k7310-sim on a pseudo-terminal: the fitted bands reach the unit (read
// back from the simulator's active block), a dry run and a group file change nothing, a damaged REW file is refused
// with its line.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "protocol/group_block.h"
#include "protocol/model.h"
#include "tests/support/sim_process.h"
#include "tests/support/test_app.h"

namespace k7310::test {
namespace {

// Each ctl run gets up to 120000 ms (two minutes) to finish; one that outlives this fails the
// check in Ctl.
constexpr int kLimitMs = 120000;

// code stays -1 unless the process exited normally. Json reads stdout as one JSON object; output
// that is not one gives an empty object, so later lookups come back undefined instead of throwing.
struct CtlRun {
  int code = -1;
  QString out, err;
  QJsonObject Json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// Runs the built k7310ctl synchronously and blocks until it ends or the limit passes.
CtlRun Ctl(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(K7310_CTL_PATH), args);
  EXPECT_TRUE(p.waitForFinished(kLimitMs)) << args.join(' ').toStdString();
  // A crash or a timeout maps to -1, so it can never pass for exit code 0, 1 or 2.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

QString Data(const char* name) { return QStringLiteral(K7310_TEST_DATA_DIR "/rew/") + QLatin1String(name); }

// The test fails if the block does not decode, but the model is still returned so later checks can
// run.
ParameterModel Decoded(const std::string& block) {
  ParameterModel m;
  EXPECT_TRUE(DecodeBlock(block, m));
  return m;
}

// The JSON's band (nearest or fitted) as the model's fields of flat band k hold it.
void ExpectHeld(const ParameterModel& m, int k, const QJsonObject& band) {
  // "PEQ" maps to 0, "LS" to 1 and any other string to 2. The gain index is compared against the
  // peak gain for PEQ and against the shelf gain otherwise; Q is checked only for PEQ.
  EXPECT_EQ(m.EqType[k], band["type"] == "PEQ" ? 0 : band["type"] == "LS" ? 1 : 2) << k;
  EXPECT_EQ(m.EqFreqIndex[k], band["freqIndex"].toInt()) << k;
  EXPECT_EQ(m.EqType[k] == 0 ? m.EqPeakGainIndex[k] : m.EqShelfGainIndex[k], band["gainIndex"].toInt()) << k;
  if (m.EqType[k] == 0) {
    EXPECT_EQ(m.EqQIndex[k], band["qIndex"].toInt()) << k;
  }
}

class EqImport : public ::testing::Test {
 public:
  void SetUp() override {
    App();
    // One simulator answers for two unit ids on a single pseudo-terminal, so a write to one id can
    // be checked against the other's block.
    sim_ = std::make_unique<Sim>(QStringList{QStringLiteral("--ids"), QStringLiteral("1,2")});
    ASSERT_EQ(sim_->paths.size(), 1);
  }
  // "--port <path>" goes in after the first word: {"eq", "import", file} becomes {"eq", "--port",
  // path, "import", file}.
  CtlRun On(QStringList args) {
    args.insert(1, QStringLiteral("--port"));
    args.insert(2, sim_->paths[0]);
    return Ctl(args);
  }
  std::unique_ptr<Sim> sim_;
};

TEST_F(EqImport, TheFittedBandsReachTheUnit) {
  // Unit 1's block is saved first; writing to id 2 must leave it byte for byte as it was.
  const std::string unit1 = sim_->ActiveBlock(1);
  const CtlRun r = On({"eq", "import", Data("peaks.txt"), "--channel", "mid", "--id", "2", "-o", "json"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QJsonObject j = r.Json();
  EXPECT_TRUE(j["written"].toBool());
  EXPECT_LE(j["fitted"]["maxDb"].toDouble(), j["nearest"]["maxDb"].toDouble());
  const QJsonArray bands = j["bands"].toArray();
  ASSERT_EQ(bands.size(), kBandsPerChannel);
  const ParameterModel held = Decoded(sim_->ActiveBlock(2));
  for (int b = 0; b < kBandsPerChannel; ++b) {
    EXPECT_TRUE(bands[b].toObject().contains("before"));
    // The mid channel's bands sit in the flat arrays at kBandsPerChannel * kMid + b.
    ExpectHeld(held, kBandsPerChannel * kMid + b, bands[b]["fitted"].toObject());
  }
  // Bands 5 and 6 take no filter: flat.
  EXPECT_EQ(bands[4]["fitted"]["gainDb"].toDouble(), 0.0);
  EXPECT_EQ(sim_->ActiveBlock(1), unit1);
}

TEST_F(EqImport, DryRunAndGroupFileChangeNothing) {
  const std::string before = sim_->ActiveBlock(1);
  const CtlRun dry = On({"eq", "import", Data("shelves.txt"), "--channel", "low", "--id", "1", "--dry-run"});
  ASSERT_EQ(dry.code, 0) << dry.err.toStdString();
  EXPECT_TRUE(dry.out.contains("nothing written")) << dry.out.toStdString();
  EXPECT_EQ(sim_->ActiveBlock(1), before);

  // A group file's bands are shown as they stand; the file stays as it was. No port is opened.
  QTemporaryDir dir;
  const QString group = dir.filePath("group.txt");
  {
    QFile f(group);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The group file holds the unit's block followed by CRLF, and must read back exactly the same
    // afterwards.
    f.write(QByteArray::fromStdString(before) + "\r\n");
  }
  // No --port here: a group file is read on its own.
  const CtlRun file = Ctl({"eq", "import", Data("crlf_overlapping.txt"), "--channel", "high", "--file", group,
                           "--rate", "96000", "-o", "json"});
  ASSERT_EQ(file.code, 0) << file.err.toStdString();
  const ParameterModel m = Decoded(before);
  const QJsonArray bands = file.Json()["bands"].toArray();
  ASSERT_EQ(bands.size(), kBandsPerChannel);
  // The "before" bands must match the high channel of the block written to the file.
  for (int b = 0; b < kBandsPerChannel; ++b) ExpectHeld(m, kBandsPerChannel * kHigh + b, bands[b]["before"].toObject());
  EXPECT_FALSE(file.Json()["written"].toBool());
  QFile f(group);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray::fromStdString(before) + "\r\n");
}

TEST_F(EqImport, RefusesDamagedFilesAndBadOptions) {
  const std::string before = sim_->ActiveBlock(1);
  // Exit code 1, with both bad lines named as file:line, and unit 1 unchanged.
  const CtlRun damaged = On({"eq", "import", Data("damaged.txt"), "--channel", "high", "--id", "1"});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_TRUE(damaged.err.contains("damaged.txt:11:")) << damaged.err.toStdString();
  EXPECT_TRUE(damaged.err.contains("damaged.txt:12:")) << damaged.err.toStdString();
  EXPECT_EQ(sim_->ActiveBlock(1), before);
  // Each of these is a usage error with exit code 2: no channel, channel "main", rate 8000, --id
  // together with --file, and the export verb.
  for (const QStringList& args :
       {QStringList{"eq", "import", Data("peaks.txt")},
        QStringList{"eq", "import", Data("peaks.txt"), "--channel", "main"},
        QStringList{"eq", "import", Data("peaks.txt"), "--channel", "high", "--rate", "8000"},
        QStringList{"eq", "import", Data("peaks.txt"), "--channel", "high", "--id", "1", "--file", "x"},
        QStringList{"eq", "export", Data("peaks.txt"), "--channel", "high"}})
    EXPECT_EQ(Ctl(args).code, 2) << args.join(' ').toStdString();
}

}  // namespace
}  // namespace k7310::test
