// The presets through the window against the simulator: recall and store in the unit, group files on the PC, the
// initial data load of a broadcast connection, and how each ends when the unit is silent or the line is gone.
// PresetsAllGroups.* and PresetsTimeOut.* take tens of seconds of real time each; ctest runs them as tests of their
// own beside the rest.
#include "tests/e2e/rig.h"
#include "tests/e2e/user_input.h"
#include "tests/support/wire_frames.h"

#include <QDir>
#include <QFile>
#include <QStatusBar>

#include <sys/stat.h>

#include "presets/backend/group_files.h"
#include "presets/block_fields.h"
#include "presets/ui/groups_box.h"
#include "sim/hidapi/sim_usb_control.h"

namespace k7310::test {
namespace {

const QString kNotice = QStringLiteral("Notice");
const QString kLoadQuestion =
    QStringLiteral("Loading a Preset will replace the active\r\nPreset.Do you want to proceed?");
const QString kGroupFilter = QString::fromUtf8("K_6120文档 (*)");
const QString kAllGroupsFilter = QString::fromUtf8("QK_6120文档 (*)");
const QString kDamaged = QStringLiteral("File damaged.");
constexpr int kLong = 60000;  // a deadline no healthy run comes near

bool Contains(const std::vector<std::string>& frames, const std::string& hex) {
  return std::find(frames.begin(), frames.end(), hex) != frames.end();
}
// Frame type and area of a frame's text.
bool Is(const std::string& hex, const char* type, const char* areaCode) {
  return hex.size() >= 14 && hex.substr(8, 2) == type && hex.substr(12, 2) == areaCode;
}
// The 320 payload bytes of a block's text (its header, device index and checksum aside).
std::string Payload(const std::string& block) { return block.size() >= 660 ? block.substr(20, 640) : block; }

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

GroupsBox& Groups(Rig& rig) { return *rig.form.GroupBox2->RzGroupBox4; }

// The working controls (strip, top bar, tools column, group box, the menus) take input.
bool WorkingControlsOn(const TForm1& f) {
  return f.GroupBox1->isEnabled() && f.GroupBox2->isEnabled() && f.GroupBox3->isEnabled() &&
         f.GroupBox2->RzGroupBox4->isEnabled() && f.N112->isEnabled() && f.N6->isEnabled();
}
bool WorkingControlsOff(const TForm1& f) {
  return !f.GroupBox1->isEnabled() && !f.GroupBox2->isEnabled() && !f.GroupBox3->isEnabled() &&
         !f.N112->isEnabled() && !f.N6->isEnabled();
}
// The progress box is up at its place over the window.
void ExpectProgressShown(const TForm1& f) {
  EXPECT_TRUE(f.RzGroupBox1->isVisible());
  EXPECT_EQ(f.RzGroupBox1->pos(), QPoint(208, 232));
  EXPECT_TRUE(WorkingControlsOff(f));
}
// Waits for the progress box to go and the working controls to come back.
bool AwaitProgressEnd(Rig& rig, int ms = kLong) {
  return WaitUntil([&] { return !rig.form.RzGroupBox1->isVisible() && WorkingControlsOn(rig.form); }, ms);
}

// A connected window against unit `id` of the simulator, polling.
struct Connected {
  explicit Connected(const QStringList& simArgs, int id = 1) : sim(simArgs), rig({sim.paths.value(0)}) {
    rig.SkipStartupSweep();
    if (id != 1) rig.ChooseDevice(id);
    rig.ConnectAndPoll();
    rig.AwaitPolls(1);
  }
  Sim sim;
  Rig rig;
};

// --- Recall and store -------------------------------------------------------------------------------------------

TEST(PresetsGroups, NoLoadsNothingAndYesShowsTheRecalledGroup) {
  App();
  Connected c({"--ids", "1"});
  Rig& rig = c.rig;
  GroupsBox& g = Groups(rig);
  const ParameterModel& m = rig.app.backend.Model();
  ASSERT_EQ(g.RzComboBox10->itemText(2), QStringLiteral("Usr2:Usr Group 3"));
  const int gainBefore = m.OutGainIndex[0];

  // No: nothing goes out and nothing changes.
  std::size_t before = c.sim.Received().size();
  Choose(g.RzComboBox10, 2);
  rig.dialogs.ExpectWarning(kNotice, kLoadQuestion, false);
  g.RzButton9->click();
  EXPECT_FALSE(rig.form.RzGroupBox1->isVisible());
  EXPECT_TRUE(WorkingControlsOn(rig.form));
  rig.AwaitPolls(2);
  for (const std::string& hex : HexesSince(c.sim, before)) EXPECT_FALSE(Is(hex, "A2", "28")) << hex;
  EXPECT_EQ(m.OutGainIndex[0], gainBefore);

  // Yes: the recall of group 3 goes out, the progress box covers the window until the group is in.
  before = c.sim.Received().size();
  rig.dialogs.ExpectWarning(kNotice, kLoadQuestion, true);
  g.RzButton9->click();
  ExpectProgressShown(rig.form);
  EXPECT_EQ(rig.form.RzGroupBox1->RzProgressBar1->value(), 0);
  EXPECT_FALSE(g.isEnabled());
  ASSERT_TRUE(AwaitProgressEnd(rig)) << "the recall never ended";
  EXPECT_TRUE(Contains(HexesSince(c.sim, before), wire::Frame(0, wire::kRead, 3, 0x28, 0)));
  // Stored group 3 of the simulated unit: High gain index 197, the first High band at frequency index 3.
  EXPECT_EQ(m.OutGainIndex[0], 197);
  EXPECT_EQ(m.EqFreqIndex[0], 3);
  rig.form.GroupBox1->GainButtons[0]->click();
  EXPECT_EQ(rig.form.RzGroupBox5->RzEdit17->text(), QStringLiteral("-0.3 dB"));
  // The settings asked after the recall name the group.
  EXPECT_TRUE(WaitUntil(
      [&] { return g.RzLabel14->text() == QStringLiteral("The last load group:Usr2         "); }, kLong))
      << g.RzLabel14->text().toStdString();
  EXPECT_FALSE(rig.warning.isVisible());
  rig.AwaitPolls(2);
  EXPECT_TRUE(rig.Connected());
}

TEST(PresetsGroups, StoreSendsTheTrimmedNameAndRenamesTheItem) {
  App();
  Connected c({"--ids", "1"});
  Rig& rig = c.rig;
  GroupsBox& g = Groups(rig);
  Choose(g.RzComboBox10, 1);
  Choose(g.RzComboBox11, 4);
  EXPECT_EQ(g.RzEdit1->text(), QStringLiteral("Pre Group 5"));

  // The first click after entering selects the whole name; the next one does not.
  rig.app.editSnapshot.EditSnapshotArmed = true;
  Focus(g.RzEdit1);
  Mouse(g.RzEdit1, QEvent::MouseButtonPress, QPoint(5, 5));
  Mouse(g.RzEdit1, QEvent::MouseButtonRelease, QPoint(5, 5));
  EXPECT_EQ(g.RzEdit1->selectedText(), QStringLiteral("Pre Group 5"));
  Mouse(g.RzEdit1, QEvent::MouseButtonPress, QPoint(5, 5));
  Mouse(g.RzEdit1, QEvent::MouseButtonRelease, QPoint(5, 5));
  EXPECT_TRUE(g.RzEdit1->selectedText().isEmpty());

  // Typed with blanks around it and a letter outside plain ASCII, which never reaches the name; Enter stores.
  const std::size_t before = c.sim.Received().size();
  rig.dialogs.ExpectMessage(QStringLiteral("Successfully save."));
  TypeOver(g.RzEdit1, QString::fromUtf8("  Ba\u00E4ss  "));
  EXPECT_EQ(g.RzEdit1->text(), QStringLiteral("  Bass  "));
  PressEnter(g.RzEdit1);
  EXPECT_EQ(g.RzEdit1->text(), QStringLiteral("Bass"));
  EXPECT_EQ(g.RzComboBox10->itemText(4), QStringLiteral("Pre4:Bass"));
  EXPECT_EQ(g.RzComboBox10->currentIndex(), 1);
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending(); }, kLong)) << "no confirmation";
  wire::Raw name{'B', 'a', 's', 's'};
  name.resize(20, 0);
  EXPECT_TRUE(Contains(HexesSince(c.sim, before), wire::Frame(0, wire::kWrite, 5, 0x27, 0, name)));
  // After the confirmation the stored group is read back against the active set.
  ASSERT_TRUE(WaitUntil(
      [&] { return rig.form.StatusBar1->currentMessage().startsWith(QStringLiteral("Read back: verified")); }, kLong))
      << rig.form.StatusBar1->currentMessage().toStdString();
  const std::vector<std::string> after = HexesSince(c.sim, before);
  EXPECT_TRUE(Contains(after, wire::Frame(0, wire::kRead, 5, 0x29, 0))) << "stored group 5 was not read back";
  rig.AwaitPolls(2);
  EXPECT_TRUE(rig.Connected());
}

// One rule for every way text comes into the name: printable ASCII only in this edition; what breaks it never enters
// and the status bar says why. A name of 20 bytes from the unit is shown whole and goes back as its 20 bytes.
TEST(PresetsGroups, WhatEntersTheNameAndWhatGoesBack) {
  App();
  Sim sim({"--ids", "1"});
  sim.Command(QStringLiteral("name 1 1 4142434445464748494A4B4C4D4E4F5051525354"));  // "ABCDEFGHIJKLMNOPQRST"
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  rig.ConnectAndPoll();
  rig.AwaitPolls(1);
  GroupsBox& g = Groups(rig);
  QStatusBar* bar = rig.form.StatusBar1;
  const QString twenty = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
  ASSERT_TRUE(WaitUntil([&] { return g.RzEdit1->text() == twenty; }, kLong)) << g.RzEdit1->text().toStdString();
  EXPECT_EQ(g.RzComboBox10->itemText(0), QStringLiteral("Usr0:") + twenty);

  // Stored as it came: all 20 bytes on the wire, no closing zero.
  std::size_t before = sim.Received().size();
  rig.dialogs.ExpectMessage(QStringLiteral("Successfully save."));
  PressEnter(g.RzEdit1);
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending(); }, kLong)) << "no confirmation";
  const QByteArray latin = twenty.toLatin1();
  EXPECT_TRUE(Contains(HexesSince(sim, before), wire::Frame(0, wire::kWrite, 1, 0x27, 0, wire::Raw(latin.begin(),
                                                                                                     latin.end()))));
  EXPECT_EQ(sim.Command(QStringLiteral("name 1 1")).section(QLatin1Char(' '), -1),
            QStringLiteral("4142434445464748494A4B4C4D4E4F5051525354"));
  ASSERT_TRUE(WaitUntil([&] { return !rig.app.backend.Runner().Busy(); }, kLong));

  // Taking away from it is always taken; adding to a name of 20 bytes is not.
  g.RzEdit1->end(false);
  g.RzEdit1->backspace();
  EXPECT_EQ(g.RzEdit1->text(), twenty.left(19));

  const QString characters = QStringLiteral("A group name takes the characters space to ~ only.");
  const QString length = QStringLiteral("A group name takes at most 19 characters.");
  for (const TextWay way : {TextWay::CtrlV, TextWay::ShiftInsert, TextWay::ContextMenu, TextWay::Drop,
                            TextWay::InputMethod}) {
    SCOPED_TRACE(NameOf(way));
    g.RzEdit1->clear();
    PutText(g.RzEdit1, QStringLiteral("Stage ~1"), way);
    EXPECT_EQ(g.RzEdit1->text(), QStringLiteral("Stage ~1"));
    const struct {
      QString text;
      const QString& why;
    } refused[] = {
        {QString::fromUtf8("中文"), characters},       // nothing of it, not even a substitute
        {QString::fromUtf8("Caf\u00E9"), characters},  // windows-1252 has it, the rule has not
        {QStringLiteral("Tab\tbed"), characters},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"), length},
    };
    for (const auto& r : refused) {
      bar->clearMessage();
      PutText(g.RzEdit1, r.text, way);
      EXPECT_EQ(g.RzEdit1->text(), QStringLiteral("Stage ~1")) << r.text.toStdString();
      EXPECT_EQ(bar->currentMessage(), r.why) << r.text.toStdString();
    }
  }
  // Typing up to the limit: the 20th byte does not enter.
  g.RzEdit1->clear();
  TypeOver(g.RzEdit1, QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
  bar->clearMessage();
  QKeyEvent t(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, QStringLiteral("T"));
  QApplication::sendEvent(g.RzEdit1, &t);
  EXPECT_EQ(g.RzEdit1->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
  EXPECT_EQ(bar->currentMessage(), length);

  // What entered is what goes out.
  before = sim.Received().size();
  g.RzEdit1->clear();
  PutText(g.RzEdit1, QStringLiteral("Hall B"), TextWay::CtrlV);
  rig.dialogs.ExpectMessage(QStringLiteral("Successfully save."));
  PressEnter(g.RzEdit1);
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending(); }, kLong)) << "no confirmation";
  wire::Raw name{'H', 'a', 'l', 'l', ' ', 'B'};
  name.resize(20, 0);
  EXPECT_TRUE(Contains(HexesSince(sim, before), wire::Frame(0, wire::kWrite, 1, 0x27, 0, name)));
  EXPECT_EQ(g.RzComboBox10->itemText(0), QStringLiteral("Usr0:Hall B"));
  rig.AwaitPolls(2);
  EXPECT_TRUE(rig.Connected());
}

// --- Group files ------------------------------------------------------------------------------------------------

TEST(PresetsFiles, OneGroupSaveWritesTheUnitsBlockLine) {
  App();
  Connected c({"--ids", "1"});
  Rig& rig = c.rig;
  c.sim.Command(QStringLiteral("recall 1 6"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("one.grp"));
  rig.dialogs.ExpectSave(QStringLiteral("K_6120"), kGroupFilter, path);
  rig.form.GroupBox3->Button6->click();
  EXPECT_TRUE(WorkingControlsOff(rig.form));
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending() && QFile::exists(path); }, kLong)) << "no save dialog";
  EXPECT_TRUE(WaitUntil([&] { return WorkingControlsOn(rig.form); }, kLong));
  const std::string block = c.sim.ActiveBlock(1);
  ASSERT_EQ(block.size(), 664u);
  EXPECT_EQ(ReadAll(path), block + "\r\n");
  // The block went to the file, not into the window.
  EXPECT_NE(rig.app.backend.Model().OutGainIndex[0], 194);
  rig.AwaitPolls(2);
  EXPECT_TRUE(rig.Connected());
}

// The checksum a block's bytes 3..329 give, as two hex digits.
QString ChecksumOf(const std::string& block) {
  Bytes bytes;
  EXPECT_TRUE(ParseHexText(block, bytes));
  return QString::fromStdString(ToHexText(Bytes{FrameChecksum(bytes, 329)}));
}

// Files that fail their checks: a message or silence, and nothing goes out. The status bar says where and why.
TEST(PresetsFiles, FilesThatFailTheirChecksSendNothing) {
  App();
  Connected c({"--ids", "1"});
  Rig& rig = c.rig;
  const std::string block = c.sim.ActiveBlock(1);
  std::string allGroups;
  for (int k = 0; k < 20; ++k) allGroups += block + "\r\n";
  // A saved file with one digit changed: High band 1's frequency (block byte 34), its checksum as saved.
  std::string band1 = block;
  band1[69] = band1[69] == '7' ? '8' : '7';
  std::string line7 = allGroups;
  line7.replace(6 * 666, 664, band1);
  const QString saved = QString::fromStdString(block.substr(660, 2));
  const QString checksum = QStringLiteral("File damaged: line %1 carries the checksum %2, its bytes give %3.");
  QTemporaryDir dir;
  const struct {
    const char* name;
    std::string text;
    bool allGroupsButton;
    bool damaged;    // "File damaged." (else silent)
    QString status;  // on the status bar
  } cases[] = {
      {"short line", block.substr(0, 663) + "\r\n", false, true,
       "File damaged: it holds 663 characters, a group has 664."},
      {"not hexadecimal", "G" + block.substr(1) + "\r\n", false, true,
       "File damaged: line 1, character 1 is no hexadecimal digit."},
      {"an all-groups file as one group", allGroups, false, true,
       "File damaged: it holds 13280 characters, a group has 664."},
      {"empty one-group file", "", false, true, {}},
      {"empty all-groups file", "", true, false, {}},
      {"one group as all groups", block + "\r\n", true, true, "File damaged: 1 lines, an all-groups file has 20."},
      {"a 21st empty line", allGroups + "\r\n", true, true, "File damaged: 21 lines, an all-groups file has 20."},
      {"one digit changed", band1 + "\r\n", false, true,
       checksum.arg(1).arg(saved, ChecksumOf(band1))},
      {"one digit changed in line 7 of 20", line7, true, true,
       checksum.arg(7).arg(saved, ChecksumOf(band1))},
  };
  const std::size_t before = c.sim.Received().size();
  for (const auto& k : cases) {
    const QString path = dir.filePath(QString::fromLatin1(k.name));
    WriteAll(path, k.text);
    rig.form.StatusBar1->clearMessage();
    rig.dialogs.ExpectOpen(k.allGroupsButton ? kAllGroupsFilter : kGroupFilter, path);
    if (k.damaged) rig.dialogs.ExpectMessage(kDamaged);
    (k.allGroupsButton ? rig.form.GroupBox3->Button5 : rig.form.GroupBox3->Button7)->click();
    EXPECT_FALSE(rig.dialogs.Pending()) << k.name;
    EXPECT_FALSE(rig.form.RzGroupBox1->isVisible()) << k.name;
    EXPECT_TRUE(WorkingControlsOn(rig.form)) << k.name;
    EXPECT_EQ(rig.form.StatusBar1->currentMessage(), k.status) << k.name;
  }
  // Cancel: nothing at all.
  rig.dialogs.ExpectOpen(kGroupFilter, QString());
  rig.form.GroupBox3->Button7->click();
  // A file that cannot be read is told as such.
  const QString missing = dir.filePath(QStringLiteral("missing"));
  rig.dialogs.ExpectOpen(kAllGroupsFilter, missing);
  rig.dialogs.ExpectMessage(QStringLiteral("The file %1 could not be read: %2.")
                                .arg(missing, ReadGroupFile(missing).error));
  rig.form.GroupBox3->Button5->click();
  // A FIFO chosen by mistake is refused at once: the window never waits for a writer.
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  rig.dialogs.ExpectOpen(kGroupFilter, fifo);
  rig.dialogs.ExpectMessage(QStringLiteral("The file %1 could not be read: not a regular file: a FIFO.").arg(fifo));
  rig.form.GroupBox3->Button7->click();

  rig.AwaitPolls(2);
  for (const std::string& hex : HexesSince(c.sim, before)) EXPECT_TRUE(Is(hex, "A2", "2B")) << "not a poll: " << hex;
  EXPECT_TRUE(rig.Connected());
}

TEST(PresetsFiles, AFileThatCannotBeWrittenIsToldAndLeavesNothing) {
  App();
  Connected c({"--ids", "1"});
  Rig& rig = c.rig;
  QTemporaryDir dir;
  // The folder the file is to go into is a file.
  const QString notAFolder = dir.filePath(QStringLiteral("afile"));
  WriteAll(notAFolder, "keep");
  const QString path = notAFolder + QStringLiteral("/K_6120");
  const FileWritten expected = WriteGroupFile(path, std::vector<std::string>{c.sim.ActiveBlock(1)});
  ASSERT_FALSE(expected.ok);
  rig.dialogs.ExpectSave(QStringLiteral("K_6120"), kGroupFilter, path);
  rig.dialogs.ExpectMessage(
      QStringLiteral("The file %1 could not be written: %2.\nAny file of that name was left as it was.")
          .arg(path, expected.error));
  rig.form.GroupBox3->Button6->click();
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending(); }, kLong));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
            QStringList{QStringLiteral("afile")});
  EXPECT_EQ(ReadAll(notAFolder), "keep");
  EXPECT_TRUE(WaitUntil([&] { return WorkingControlsOn(rig.form); }, kLong));
  rig.AwaitPolls(2);
  EXPECT_TRUE(rig.Connected());
}

// The line goes away during the all-groups save: the window is given back.
TEST(PresetsFiles, ALinkLostMidwayLeavesTheWindowEnabled) {
  App();
  Connected c({"--ids", "1"});
  Rig& rig = c.rig;
  rig.form.GroupBox3->Button4->click();
  ExpectProgressShown(rig.form);
  ASSERT_TRUE(WaitUntil([&] { return rig.form.RzGroupBox1->RzProgressBar1->value() >= 15; }, kLong));
  rig.dialogs.ExpectMessage(QStringLiteral("No port."));
  c.sim.Command(QStringLiteral("hangup"));
  ASSERT_TRUE(AwaitProgressEnd(rig)) << "the window stayed disabled";
  EXPECT_FALSE(rig.app.backend.LinkOpen());
  EXPECT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending(); }, kLong));
  EXPECT_FALSE(rig.app.backend.Runner().Busy());
}

// Over USB the simulated library fails a body's write on request: the upload stops at that group, the message names
// it while the progress box still stands, the bar stays where it came, and no group after it is sent.
TEST(PresetsFiles, AnUploadThatStopsSaysAtWhichGroup) {
  App();
  namespace usb = sim::usb;
  usb::Reset(1);
  usb::Plug(true);
  {
    Rig rig(QStringList{});
    ASSERT_TRUE(WaitUntil([&] { return rig.app.backend.UsbInUse() && rig.form.GroupBox2->Button3->isEnabled(); },
                          kLong));
    rig.ConnectAndPoll();
    ASSERT_TRUE(rig.Connected());
    // An all-groups file as the unit would send it.
    std::string text;
    std::vector<sim::GroupPayload> held;
    usb::WithBus([&](sim::Bus& bus) {
      for (int n = 1; n <= 20; ++n) {
        held.push_back(bus.Units()[0].StoredGroup(n));
        sim::GroupPayload p = held.back();
        p[0] = static_cast<std::uint8_t>(100 + n);
        text += ToHexText(BuildFrame(0, 0x52, static_cast<std::uint8_t>(n), 0x29, 0, p)) + "\r\n";
      }
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("all.grp"));
    WriteAll(path, text);
    int headers = 0;
    QObject::connect(&rig.app.backend, &DeviceBackend::Sent, &rig.form, [&](const Bytes& f) {
      if (f.size() == 10 && f[6] == 0x29 && ++headers == 3) usb::FailNextWrites(1);
    });
    bool boxUp = false;
    rig.dialogs.ExpectOpen(kAllGroupsFilter, path);
    rig.dialogs.ExpectCompare(true);
    rig.form.GroupBox3->Button5->click();
    rig.dialogs.ExpectMessage(QStringLiteral("The upload stopped at group 3: it could not be sent.\n"
                                             "The groups before it were written, the others were not."));
    ASSERT_TRUE(WaitUntil(
        [&] {
          if (rig.dialogs.Pending()) boxUp = rig.form.RzGroupBox1->isVisible();
          return !rig.dialogs.Pending();
        },
        kLong));
    EXPECT_TRUE(boxUp);
    // (Over USB the File and Help menus stay off while the processor is taken.)
    ASSERT_TRUE(
        WaitUntil([&] { return !rig.form.RzGroupBox1->isVisible() && rig.form.GroupBox3->isEnabled(); }, kLong));
    EXPECT_EQ(rig.form.RzGroupBox1->RzProgressBar1->value(), 10);
    usb::WithBus([&](sim::Bus& bus) {
      EXPECT_EQ(bus.Units()[0].StoredGroup(2)[0], 102);
      for (int n = 3; n <= 20; ++n) EXPECT_EQ(bus.Units()[0].StoredGroup(n), held[n - 1u]) << n;
    });
    EXPECT_EQ(headers, 3);
    EXPECT_TRUE(rig.Connected());
  }
  usb::Reset(1);
}

// --- The initial data load --------------------------------------------------------------------------------------

// Broadcast mode on and connected: the initial-data box is up.
void ConnectBroadcast(Rig& rig) {
  rig.dialogs.ExpectMessage(QStringLiteral("The broadcast mode has been opened."));
  rig.form.GroupBox2->RzButton8->click();
  rig.dialogs.ExpectQuestion(
      kNotice,
      QStringLiteral("In broadcast mode must put all equipment unified data, otherwise cannot broadcast mode."), true);
  rig.ClickConnect();
  ASSERT_TRUE(rig.app.backend.LinkOpen());
  ASSERT_TRUE(rig.form.RzGroupBox16->isVisible());
  EXPECT_EQ(rig.form.RzGroupBox16->pos(), QPoint(208, 232));
  EXPECT_TRUE(WorkingControlsOff(rig.form));
}

// Waits until the load has ended on the screen and in the backend.
bool AwaitInitialData(Rig& rig) {
  return WaitUntil(
      [&] {
        return !rig.form.RzGroupBox1->isVisible() && !rig.form.RzGroupBox16->isVisible() &&
               WorkingControlsOn(rig.form) && !rig.app.backend.Runner().Busy();
      },
      kLong);
}

// Every unit's active set holds this payload.
bool AllHold(Sim& sim, std::initializer_list<int> ids, const std::string& payload) {
  for (int id : ids)
    if (Payload(sim.ActiveBlock(id)) != payload) return false;
  return true;
}

TEST(PresetsInitialData, FromUnitThreeToEveryUnitThenAMuteReachesThemAll) {
  App();
  Sim sim({"--ids", "1,2,3"});
  sim.Command(QStringLiteral("recall 3 3"));
  const std::string source = Payload(sim.ActiveBlock(3));
  ASSERT_NE(source, Payload(sim.ActiveBlock(1)));
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  ConnectBroadcast(rig);
  InitialDataBox& box = *rig.form.RzGroupBox16;
  EXPECT_EQ(box.RzEdit3->text(), QStringLiteral("1"));

  // A bad ID puts back the last source's (none yet: 1); the edit takes digits only.
  rig.dialogs.ExpectMessage(QStringLiteral("Please input 1~255 number."));
  TypeAndEnter(box.RzEdit3, QStringLiteral("3x00"));
  EXPECT_EQ(box.RzEdit3->text(), QStringLiteral("1"));
  EXPECT_TRUE(box.isVisible());

  const std::size_t before = sim.Received().size();
  TypeAndEnter(box.RzEdit3, QStringLiteral("3"));
  EXPECT_FALSE(box.isVisible());
  ExpectProgressShown(rig.form);
  ASSERT_TRUE(AwaitInitialData(rig)) << "the load never ended";
  // The source was asked under index 2 (checksum 2 xor 8A), and every unit now holds its set, as the window does.
  EXPECT_TRUE(Contains(HexesSince(sim, before), "A5A5A502A20028000000" "88AA"));
  EXPECT_TRUE(AllHold(sim, {1, 2, 3}, source));
  EXPECT_EQ(rig.app.backend.Model().OutGainIndex[0], 197);
  EXPECT_EQ(rig.app.backend.Session().DeviceIndex, kBroadcastIndex);

  // The broadcast connection works: a mute goes to every unit.
  rig.form.GroupBox1->MuteButtons[0]->click();
  EXPECT_EQ(rig.app.backend.Model().OutOn[0], 0);
  std::string muted;
  ASSERT_TRUE(WaitUntil(
      [&] {
        muted = Payload(sim.ActiveBlock(1));
        return muted != source && AllHold(sim, {2, 3}, muted);
      },
      kLong))
      << "the mute did not reach every unit";
  const auto sent = HexesSince(sim, before);
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                          [](const std::string& hex) { return hex.substr(6, 4) == "FFA1" && hex.substr(12, 2) == "00"; }));
  rig.app.connection.Button3Click();
}

TEST(PresetsInitialData, FromAFileAfterASilentSourceABadFileAndTheCornerButton) {
  App();
  Sim sim({"--ids", "1,2"});
  sim.Command(QStringLiteral("recall 2 7"));
  // A group file written from unit 2, in lower case: its device index is not used.
  const std::string block = sim.ActiveBlock(2);
  const std::string file = Payload(block);
  ASSERT_NE(file, Payload(sim.ActiveBlock(1)));
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good"));
  WriteAll(good, QString::fromStdString(block).toLower().toStdString() + "\r\n");
  const QString damaged = dir.filePath(QStringLiteral("damaged"));
  WriteAll(damaged, block.substr(0, 600) + "\r\n");
  const QString empty = dir.filePath(QStringLiteral("empty"));
  WriteAll(empty, "");
  // The whole line, one digit changed (High's gain): its checksum no longer fits.
  std::string changedBlock = block;
  changedBlock[21] = changedBlock[21] == '7' ? '8' : '7';
  const QString changed = dir.filePath(QStringLiteral("changed"));
  WriteAll(changed, changedBlock + "\r\n");

  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  ConnectBroadcast(rig);
  InitialDataBox& box = *rig.form.RzGroupBox16;

  // The corner button disconnects at once, without a question.
  box.SpeedButton3->click();
  EXPECT_FALSE(rig.app.backend.LinkOpen());
  EXPECT_FALSE(box.isVisible());
  rig.AwaitConnectButton();
  rig.dialogs.ExpectQuestion(
      kNotice,
      QStringLiteral("In broadcast mode must put all equipment unified data, otherwise cannot broadcast mode."), true);
  rig.ClickConnect();
  ASSERT_TRUE(box.isVisible());

  // Unit 5 is not there: after its 1.5 s the box is back and the user is told.
  rig.dialogs.ExpectMessage(
      QStringLiteral("The device ID no response, please try again or check the ID is correct."));
  TypeAndEnter(box.RzEdit3, QStringLiteral("5"));
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending(); }, kLong));
  EXPECT_TRUE(box.isVisible());
  EXPECT_FALSE(rig.form.RzGroupBox1->isVisible());
  EXPECT_TRUE(WorkingControlsOff(rig.form));
  rig.dialogs.ExpectMessage(QStringLiteral("Please input 1~255 number."));
  TypeAndEnter(box.RzEdit3, QStringLiteral("0"));
  EXPECT_EQ(box.RzEdit3->text(), QStringLiteral("5"));

  // Cancel, an empty file (silent) and a damaged one leave the box as it is.
  rig.dialogs.ExpectOpen(kGroupFilter, QString());
  box.Button11->click();
  rig.dialogs.ExpectOpen(kGroupFilter, empty);
  box.Button11->click();
  rig.dialogs.ExpectOpen(kGroupFilter, damaged);
  rig.dialogs.ExpectMessage(kDamaged);
  box.Button11->click();
  rig.dialogs.ExpectOpen(kGroupFilter, changed);
  rig.dialogs.ExpectMessage(kDamaged);
  box.Button11->click();
  EXPECT_TRUE(rig.form.StatusBar1->currentMessage().startsWith(QStringLiteral("File damaged: line 1 carries")))
      << rig.form.StatusBar1->currentMessage().toStdString();
  EXPECT_TRUE(box.isVisible());
  EXPECT_FALSE(rig.app.backend.Runner().Busy());

  rig.dialogs.ExpectOpen(kGroupFilter, good);
  box.Button11->click();
  EXPECT_FALSE(box.isVisible());
  ExpectProgressShown(rig.form);
  ASSERT_TRUE(AwaitInitialData(rig)) << "the load never ended";
  EXPECT_TRUE(AllHold(sim, {1, 2}, file));
  EXPECT_EQ(rig.app.backend.Model().OutGainIndex[0], 193);
  rig.app.connection.Button3Click();
}


// --- Compare before sending, read back after --------------------------------------------------------------------

// A group file with another High gain than the unit's, as the unit would have sent it (its checksum fitting).
std::string WithHighGain(const std::string& block, int gain) {
  std::string changed = block;
  const char digits[] = "0123456789ABCDEF";
  changed[20] = digits[gain >> 4];
  changed[21] = digits[gain & 0xF];
  changed.replace(660, 2, ChecksumOf(changed).toStdString());
  return changed;
}

// The first frame of these that writes to the unit (type A1), or npos.
std::size_t FirstWrite(const std::vector<std::string>& frames) {
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i].size() >= 10 && frames[i].substr(8, 2) == "A1") return i;
  return std::string::npos;
}

// A one-group file: the unit's active group is read and the difference shown before anything is written; Cancel
// writes nothing; Send uploads, reads the active group back and says "verified" on the status line. A unit that
// drops the upload is caught by the read-back and the field named in a message.
TEST(PresetsCompare, AFileIsComparedCancelledThenSentAndReadBack) {
  App();
  Connected c({"--ids", "1"});
  Rig& rig = c.rig;
  QTemporaryDir dir;
  const std::string held = c.sim.ActiveBlock(1);
  const QString path = dir.filePath(QStringLiteral("one.grp"));
  WriteAll(path, WithHighGain(held, 0x64) + "\r\n");  // -10.0 dB
  const QString intro = QStringLiteral("Sending this file into the active group changes:");

  std::size_t before = c.sim.Received().size();
  rig.dialogs.ExpectOpen(kGroupFilter, path);
  rig.dialogs.ExpectCompare(false, false, intro);
  rig.form.GroupBox3->Button7->click();
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending() && !rig.app.backend.Runner().Busy(); }, kLong));
  const CompareChoice shown = rig.dialogs.CompareShown();
  ASSERT_EQ(shown.lines.size(), 1);
  EXPECT_TRUE(shown.lines[0].startsWith(QStringLiteral("High output: gain "))) << shown.lines[0].toStdString();
  EXPECT_TRUE(shown.lines[0].endsWith(QStringLiteral(" -> -10.0 dB"))) << shown.lines[0].toStdString();
  EXPECT_EQ(shown.sendText, QStringLiteral("Send"));
  EXPECT_TRUE(shown.skipText.isEmpty()) << "one group has no identical groups to skip";
  EXPECT_TRUE(Contains(HexesSince(c.sim, before), wire::Frame(0, wire::kRead, 0, 0x28, 0))) << "the unit was not read";
  EXPECT_EQ(FirstWrite(HexesSince(c.sim, before)), std::string::npos) << "Cancel sent a write";
  EXPECT_EQ(Payload(c.sim.ActiveBlock(1)), Payload(held));
  EXPECT_TRUE(AwaitProgressEnd(rig));

  // Send: the read, then the upload, then the read-back; "verified".
  before = c.sim.Received().size();
  rig.dialogs.ExpectOpen(kGroupFilter, path);
  rig.dialogs.ExpectCompare(true, false, intro);
  rig.form.GroupBox3->Button7->click();
  ASSERT_TRUE(WaitUntil(
      [&] { return rig.form.StatusBar1->currentMessage().startsWith(QStringLiteral("Read back: verified")); }, kLong))
      << rig.form.StatusBar1->currentMessage().toStdString();
  EXPECT_TRUE(AwaitProgressEnd(rig));
  const std::vector<std::string> sent = HexesSince(c.sim, before);
  const std::string query = wire::Frame(0, wire::kRead, 0, 0x28, 0);
  const std::size_t write = FirstWrite(sent);
  ASSERT_NE(write, std::string::npos);
  EXPECT_NE(std::find(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(write), query),
            sent.begin() + static_cast<std::ptrdiff_t>(write))
      << "no read before the upload";
  EXPECT_NE(std::find(sent.begin() + static_cast<std::ptrdiff_t>(write), sent.end(), query), sent.end())
      << "no read-back after the upload";
  EXPECT_EQ(Payload(c.sim.ActiveBlock(1)), Payload(WithHighGain(held, 0x64)));

  // The unit drops the next upload: the read-back names the field in a message and on the status line.
  c.sim.Command(QStringLiteral("drop-upload 1"));
  WriteAll(path, WithHighGain(held, 0x96) + "\r\n");  // -5.0 dB
  rig.dialogs.ExpectOpen(kGroupFilter, path);
  rig.dialogs.ExpectCompare(true, false, intro);
  const QString differs = QStringLiteral(
      "Read back: the unit does not hold what was sent:\nactive group: High gain: sent -5.0 dB, unit holds -10.0 dB");
  rig.dialogs.ExpectMessage(differs);
  rig.form.GroupBox3->Button7->click();
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending(); }, kLong));
  EXPECT_EQ(rig.dialogs.CompareShown().lines, QStringList{QStringLiteral("High output: gain -10.0 -> -5.0 dB")});
  EXPECT_EQ(rig.form.StatusBar1->currentMessage(), differs);
  EXPECT_TRUE(AwaitProgressEnd(rig));
  rig.dialogs.Verify();
}

// --- All groups (long: 14 s to save, 21 s to load) ---------------------------------------------------------------

TEST(PresetsAllGroups, SaveThenLoadRoundTripThroughTheUnit) {
  App();
  Connected c({"--ids", "1"});
  Rig& rig = c.rig;
  QTemporaryDir dir;
  const QString saved = dir.filePath(QStringLiteral("all.grp"));
  std::size_t before = c.sim.Received().size();
  rig.dialogs.ExpectSave(QStringLiteral("QK_6120"), kAllGroupsFilter, saved);
  rig.form.GroupBox3->Button4->click();
  ExpectProgressShown(rig.form);
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(saved); }, kLong)) << "no file";
  EXPECT_TRUE(AwaitProgressEnd(rig));

  // The file holds the 20 blocks the unit sent, in order, each a line.
  std::string expected;
  for (const WireLine& l : c.sim.Wire())
    if (l.dir == "TX" && Is(l.hex, "52", "29")) expected += l.hex + "\r\n";
  const std::string text = ReadAll(saved);
  EXPECT_EQ(text.size(), 13320u);
  EXPECT_EQ(text, expected);
  for (int n = 1; n <= 20; ++n)
    EXPECT_TRUE(Contains(HexesSince(c.sim, before), wire::Frame(0, wire::kRead, n, 0x29, 0))) << n;

  // Stored group 3 gets another High gain on the way back, and the checksum that goes with it (a line whose checksum
  // does not fit is a damaged file).
  std::string changed = text;
  changed.replace(2 * 666 + 20, 2, "64");
  changed.replace(2 * 666 + 660, 2, ChecksumOf(changed.substr(2 * 666, 664)).toStdString());
  const QString edited = dir.filePath(QStringLiteral("edited.grp"));
  WriteAll(edited, changed);
  before = c.sim.Received().size();
  rig.dialogs.ExpectOpen(kAllGroupsFilter, edited);
  rig.dialogs.ExpectCompare(true);
  rig.form.GroupBox3->Button5->click();
  ExpectProgressShown(rig.form);
  ASSERT_TRUE(AwaitProgressEnd(rig)) << "the upload never ended";
  const auto sent = HexesSince(c.sim, before);
  int uploads = 0;
  for (const std::string& hex : sent) {
    if (Is(hex, "A1", "29")) {
      EXPECT_EQ(std::stoi(hex.substr(10, 2), nullptr, 16), ++uploads);
    }
  }
  EXPECT_EQ(uploads, 20);
  // The names are asked at the end and fill the list again.
  EXPECT_TRUE(Contains(sent, wire::Frame(0, wire::kRead, 0, 0x26, 0)));
  EXPECT_TRUE(WaitUntil([&] { return Groups(rig).RzComboBox10->itemText(0) == QStringLiteral("Usr0:Usr Group 1"); },
                        kLong));

  // Recalled, group 3 shows the new gain: the file went into the unit.
  Choose(Groups(rig).RzComboBox10, 2);
  rig.dialogs.ExpectWarning(kNotice, kLoadQuestion, true);
  Groups(rig).RzButton9->click();
  ASSERT_TRUE(AwaitProgressEnd(rig));
  EXPECT_EQ(rig.app.backend.Model().OutGainIndex[0], 0x64);
}

TEST(PresetsAllGroups, OneGroupFromAFileGoesIntoTheActiveSet) {
  App();
  Connected c({"--ids", "1,2"});
  Rig& rig = c.rig;
  c.sim.Command(QStringLiteral("recall 2 7"));
  // Written from unit 2: any unit takes it.
  const std::string block = c.sim.ActiveBlock(2);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("one.grp"));
  WriteAll(path, block.substr(0, 332) + "\r\n" + block.substr(332) + "\r\n");
  rig.dialogs.ExpectOpen(kGroupFilter, path);
  rig.dialogs.ExpectCompare(true);
  rig.form.GroupBox3->Button7->click();
  ExpectProgressShown(rig.form);
  // The window shows the group at once; the box stays while the unit takes it.
  EXPECT_TRUE(WaitUntil([&] { return rig.app.backend.Model().OutGainIndex[0] == 193; }, kLong));
  EXPECT_TRUE(rig.form.RzGroupBox1->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return rig.form.RzGroupBox1->RzProgressBar1->value() >= 50; }, kLong));
  ASSERT_TRUE(AwaitProgressEnd(rig)) << "the upload never ended";
  EXPECT_EQ(Payload(c.sim.ActiveBlock(1)), Payload(block));
  rig.AwaitPolls(2);
  EXPECT_TRUE(rig.Connected());
}

// --- Time-outs (real time: 10 s and 16 s) ---------------------------------------------------------------------

TEST(PresetsTimeOut, ASilentUnitEndsTheRecallAfterTenSeconds) {
  App();
  Connected c({"--ids", "1"});
  Rig& rig = c.rig;
  c.sim.Command(QStringLiteral("silent 1"));
  rig.dialogs.ExpectWarning(kNotice, kLoadQuestion, true);
  Groups(rig).RzButton9->click();
  ExpectProgressShown(rig.form);
  ASSERT_TRUE(AwaitProgressEnd(rig)) << "the recall never timed out";
  EXPECT_TRUE(rig.warning.isVisible());
  EXPECT_FALSE(rig.app.backend.Session().flags.AwaitRecall);
}

TEST(PresetsTimeOut, ASilentUnitEndsTheAllGroupsSaveAfterSixteenSeconds) {
  App();
  Connected c({"--ids", "1"});
  Rig& rig = c.rig;
  c.sim.Command(QStringLiteral("silent 1"));
  rig.form.GroupBox3->Button4->click();
  ExpectProgressShown(rig.form);
  ASSERT_TRUE(AwaitProgressEnd(rig)) << "the save never timed out";
  EXPECT_TRUE(rig.warning.isVisible());
  EXPECT_FALSE(rig.app.backend.Session().flags.AwaitDumpAll);
}

}  // namespace
}  // namespace k7310::test
