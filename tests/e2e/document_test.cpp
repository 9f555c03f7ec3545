// A group file opened in the window with no unit: every panel shows and edits it, marked as a file; Save writes it
// atomically in the group file format; unsaved changes show in the title and are asked about before a close or a
// connect; with a unit on the line, nothing goes to it before Send, and Send uploads the file's group.
#include "tests/e2e/rig.h"
#include "tests/e2e/user_input.h"
#include "tests/support/wire_frames.h"

#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>

#include "presets/group_file.h"
#include "protocol/group_block.h"
#include "tests/unit/protocol_fixtures.h"

namespace k7310::test {
namespace {

const QString kGroupFilter = QString::fromUtf8("K_6120文档 (*)");
const QString kCaption = QStringLiteral("K_7310 V1.2.7_H");
constexpr int kLong = 60000;

std::string ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}
void WriteAll(const QString& path, const std::string& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.data(), static_cast<qint64>(text.size()));
}
// The block bytes in which two block texts differ.
std::vector<std::size_t> DifferingBytes(const std::string& a, const std::string& b) {
  std::vector<std::size_t> out;
  for (std::size_t n = 0; n < kBlockSize; ++n)
    if (a.substr(2 * n, 2) != b.substr(2 * n, 2)) out.push_back(n);
  return out;
}

// The window's High gain typed in its panel, as a user does.
void TypeHighGain(Rig& rig, const char* db) {
  rig.form.GroupBox1->GainButtons[0]->click();
  ASSERT_TRUE(rig.form.RzGroupBox5->isVisible());
  TypeAndLeave(rig.form.RzGroupBox5->RzEdit17, QString::fromLatin1(db));
}

// The window's read-back after a send says the unit holds what was sent.
bool Verified(Rig& rig) {
  return rig.form.StatusBar1->currentMessage() == QStringLiteral("Read back: verified, the unit holds what was sent.");
}

class Document : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("one.grp"));
    WriteAll(path, NeutralBlockText() + "\r\n");
  }
  void Open(Rig& rig) {
    rig.dialogs.ExpectOpen(kGroupFilter, path);
    rig.form.FileOpen1->trigger();
  }
  QTemporaryDir dir;
  QString path;
};

TEST_F(Document, AFileOpenedWithNoUnitIsEditedSavedAndAskedAboutBeforeItsChangesAreLost) {
  Rig rig({});
  ASSERT_TRUE(WaitUntil([&] { return rig.form.N112->isVisible(); }, kLong)) << "the start-up never ended";
  Open(rig);
  // Shown as a file in every panel that edits a group, not as a unit.
  EXPECT_EQ(rig.form.windowTitle(), QStringLiteral("one.grp - file, not a unit"));
  EXPECT_EQ(rig.form.StatusPanel0->text(), QStringLiteral("  File, not a unit: ") + path);
  EXPECT_TRUE(rig.form.GroupBox1->isVisible());
  EXPECT_EQ(rig.app.backend.Model().OutGainIndex[0], 200);

  TypeHighGain(rig, "-3");
  EXPECT_EQ(rig.app.backend.Model().OutGainIndex[0], 170);
  EXPECT_EQ(rig.form.windowTitle(), QStringLiteral("one.grp* - file, not a unit"));
  // The verbs kept it in the model: no link, nothing queued.
  EXPECT_FALSE(rig.app.backend.LinkOpen());
  EXPECT_FALSE(rig.app.backend.ChangesPending());
  // The file on disk is untouched until Save.
  EXPECT_EQ(ReadAll(path), NeutralBlockText() + "\r\n");

  rig.form.FileSave1->trigger();
  const std::string saved = ReadAll(path);
  ASSERT_EQ(saved.size(), 666u);
  EXPECT_EQ(saved.substr(664), "\r\n");
  EXPECT_TRUE(IsWholeBlock(saved.substr(0, 664)));
  // The High gain (block byte 10: 170) and the checksum, nothing else.
  EXPECT_EQ(DifferingBytes(NeutralBlockText(), saved), (std::vector<std::size_t>{10, 330}));
  EXPECT_EQ(saved.substr(20, 2), "AA");
  EXPECT_EQ(rig.form.windowTitle(), QStringLiteral("one.grp - file, not a unit"));

  // Unsaved again: a close of the window asks; Cancel keeps it open.
  TypeHighGain(rig, "-6");
  const QString unsaved = QStringLiteral("one.grp has changes that are not saved.");
  rig.dialogs.ExpectUnsaved(unsaved, UnsavedAnswer::Cancel);
  rig.form.close();
  EXPECT_TRUE(rig.form.isVisible());
  // Closing the file asks too; Discard drops the change and the file stays as saved.
  rig.dialogs.ExpectUnsaved(unsaved, UnsavedAnswer::Discard);
  rig.form.FileClose1->trigger();
  EXPECT_EQ(rig.form.windowTitle(), kCaption);
  EXPECT_FALSE(rig.app.document.Document().has_value());
  EXPECT_EQ(ReadAll(path), saved);

  // Save As of a group of an all-groups file writes a one-group file; the all-groups file keeps its 20 lines.
  std::vector<std::string> blocks(kAllGroupsFileLines, NeutralBlockText());
  const QString all = dir.filePath(QStringLiteral("all.grp"));
  WriteAll(all, GroupFileText(blocks));
  rig.dialogs.ExpectOpen(kGroupFilter, all);
  rig.dialogs.ExpectChoice(QStringLiteral("all.grp holds all 20 groups. Open which one?"), 3);
  rig.form.FileOpen1->trigger();
  EXPECT_EQ(rig.form.windowTitle(), QStringLiteral("all.grp, group 4 - file, not a unit"));
  TypeHighGain(rig, "-3");
  const QString copy = dir.filePath(QStringLiteral("copy.grp"));
  rig.dialogs.ExpectSave(QStringLiteral("K_6120"), kGroupFilter, copy);
  rig.form.FileSaveAs1->trigger();
  EXPECT_EQ(ReadAll(copy), saved);
  EXPECT_EQ(ReadAll(all), GroupFileText(blocks));
  EXPECT_EQ(rig.form.windowTitle(), QStringLiteral("copy.grp - file, not a unit"));
}

TEST_F(Document, NothingGoesToTheUnitBeforeSendAndSendUploadsTheFilesGroup) {
  Sim sim({"--ids", "1"});
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  const std::size_t before = sim.Received().size();
  Open(rig);
  TypeHighGain(rig, "-3");
  rig.form.GroupBox1->MuteButtons[1]->click();
  EXPECT_EQ(rig.app.backend.Model().OutOn[1], 0);
  // The connect asks first: Save writes the file, then the unit's group shows; the file is kept for Send.
  rig.dialogs.ExpectUnsaved(QStringLiteral("one.grp has changes that are not saved."), UnsavedAnswer::Save);
  const std::size_t beforeConnect = sim.Received().size();
  EXPECT_EQ(beforeConnect, before) << "a frame went to the unit before the connect";
  rig.ConnectAndPoll();
  rig.AwaitPolls(2);
  const std::string fileBlock = ReadAll(path).substr(0, 664);
  ASSERT_EQ(rig.app.document.Document()->Block(), fileBlock);
  EXPECT_EQ(rig.form.windowTitle(), kCaption);
  // No upload frame (a write into the active set, area 28) before Send.
  for (const std::string& hex : HexesSince(sim, before))
    EXPECT_FALSE(hex.substr(8, 2) == "A1" && hex.substr(12, 2) == "28") << hex;
  EXPECT_NE(sim.ActiveBlock(1).substr(20, 640), fileBlock.substr(20, 640));

  const std::size_t beforeSend = sim.Received().size();
  // The unit is read and the differences shown first; Send uploads, and the group is read back.
  rig.dialogs.ExpectChoice(QStringLiteral("Send one.grp into:"), 0);
  rig.dialogs.ExpectCompare(true);
  rig.form.FileSend1->trigger();
  ASSERT_TRUE(WaitUntil([&] { return Verified(rig); }, kLong)) << "the send was not read back";
  // A write into the active set (area 28) that carries the file's 320 payload bytes, and no other write of it.
  const std::vector<std::string> sent = HexesSince(sim, beforeSend);
  const auto write = [](const char* group, const char* area) {
    return [=](const std::string& h) {
      return h.size() >= 14 && h.substr(8, 2) == "A1" && h.substr(10, 2) == group && h.substr(12, 2) == area;
    };
  };
  ASSERT_EQ(std::count_if(sent.begin(), sent.end(), write("00", "28")), 1);
  EXPECT_NE(std::find_if(sent.begin(), sent.end(), write("00", "28"))->find(fileBlock.substr(20, 640)),
            std::string::npos);
  EXPECT_EQ(sim.ActiveBlock(1).substr(20, 640), fileBlock.substr(20, 640));

  // Into stored group 3: a write of area 29, group 3, with the same payload; the active set stays.
  const std::size_t beforeStored = sim.Received().size();
  rig.form.StatusBar1->clearMessage();
  rig.dialogs.ExpectChoice(QStringLiteral("Send one.grp into:"), 3);
  rig.dialogs.ExpectCompare(true);
  rig.form.FileSend1->trigger();
  ASSERT_TRUE(WaitUntil([&] { return Verified(rig); }, kLong)) << "the send was not read back";
  const std::vector<std::string> stored = HexesSince(sim, beforeStored);
  ASSERT_EQ(std::count_if(stored.begin(), stored.end(), write("03", "29")), 1);
  EXPECT_NE(std::find_if(stored.begin(), stored.end(), write("03", "29"))->find(fileBlock.substr(20, 640)),
            std::string::npos);
  EXPECT_EQ(std::count_if(stored.begin(), stored.end(), write("00", "28")), 0);
}

}  // namespace
}  // namespace k7310::test
