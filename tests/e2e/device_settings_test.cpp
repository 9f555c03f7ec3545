// Device settings against the simulator: a unit's new ID on the wire and the polls that follow it, the ID edit's
// checks and keys, and the controls without a link.
#include "tests/e2e/rig.h"
#include "tests/support/wire_frames.h"

#include <QClipboard>
#include <QKeyEvent>

#include "kit/button_color.h"
#include "protocol/catalogue.h"
#include "protocol/frame.h"

namespace k7310::test {
namespace {

void Key(QWidget* w, int key, const QString& text) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &e);
}

TEST(DeviceId, AUnitAtTwoBecomesFiveAndAnswersThePollsThere) {
  App();
  Sim sim({"--ids", "2"});
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  rig.ChooseDevice(2);
  rig.ConnectAndPoll();
  rig.AwaitPolls(1);
  const std::size_t before = sim.Received().size();

  QLineEdit* edit = rig.form.GroupBox2->RzEdit2;
  EXPECT_EQ(edit->text(), QStringLiteral("2"));
  edit->setText(QStringLiteral("5"));
  rig.dialogs.ExpectMessage(QStringLiteral("DeviceID change to 5"));
  Key(edit, Qt::Key_Return, QStringLiteral("\r"));  // Enter does what OK does

  // The frame goes to the old index with the new ID in its payload; the program moves to the new index at once.
  ParameterModel m = rig.app.backend.Session().model;
  EXPECT_EQ(m.NewDeviceId, 5);
  EXPECT_EQ(rig.app.backend.Session().DeviceIndex, 4);
  EXPECT_EQ(rig.form.GroupBox2->RzComboBox6->currentText(), QStringLiteral("5"));
  // To index 1: the group the unit last loaded (1), its two settings as read (0, 0), the new ID 5, threshold 0.
  const std::string write = "A5A5A501A10021000008" "0100000500000000" "8DAA";
  EXPECT_EQ(write, wire::Frame(1, wire::kWrite, 0, 0x21, 0, wire::DeviceSettingsRecord(1, 0, 0, 5, 0)));
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending(); }, 15000)) << "no confirmation";

  // The polls after the write go to index 4 and the unit answers them (the link stays up).
  const std::string poll5 = "A5A5A504A2002B0000008DAA";
  rig.AwaitPolls();
  const std::vector<std::string> sent = HexesSince(sim, before);
  const auto at = std::find(sent.begin(), sent.end(), write);
  ASSERT_NE(at, sent.end());
  EXPECT_GE(std::count(at, sent.end(), poll5), 2);
  EXPECT_EQ(std::count(at, sent.end(), std::string("A5A5A501A2002B00000088AA")), 0);
  EXPECT_TRUE(rig.Connected());
  EXPECT_FALSE(rig.warning.isVisible());
  const auto tx = sim.Wire();
  EXPECT_TRUE(std::any_of(tx.begin(), tx.end(),
                          [](const WireLine& l) { return l.dir == "TX" && l.hex.substr(0, 8) == "A5A5A504"; }))
      << "no reply under index 4";
}

TEST(DeviceId, BadIdsAreRefusedAndTheEditRestored) {
  App();
  Sim sim({"--ids", "3"});
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  rig.ChooseDevice(3);
  rig.ConnectAndPoll();
  rig.AwaitPolls(1);
  const std::size_t before = sim.Received().size();
  QLineEdit* edit = rig.form.GroupBox2->RzEdit2;
  for (const char* text : {"0", "256", ""}) {
    edit->setText(QString::fromLatin1(text));
    rig.dialogs.ExpectMessage(QStringLiteral("Please input 1~255 number."));
    rig.form.GroupBox2->Button1->click();
    EXPECT_FALSE(rig.dialogs.Pending()) << text;
    EXPECT_EQ(edit->text(), QStringLiteral("3")) << text;
  }
  rig.AwaitPolls();
  for (const std::string& hex : HexesSince(sim, before))
    EXPECT_FALSE(hex.substr(8, 2) == "A1" && hex.substr(12, 2) == "21") << "a settings write went out: " << hex;
  EXPECT_EQ(rig.app.backend.Session().DeviceIndex, 2);
}

TEST(DeviceId, TheEditTakesDigitsOnlyAndWithoutALinkShowsTheWarning) {
  App();
  Rig rig({}, false);
  QLineEdit* edit = rig.form.GroupBox2->RzEdit2;
  edit->setText(QString());
  for (const char* typed : {"1", "a", "-", ".", "7"}) Key(edit, 0, QString::fromLatin1(typed));
  EXPECT_EQ(edit->text(), QStringLiteral("17"));
  Key(edit, Qt::Key_Backspace, QStringLiteral("\b"));
  EXPECT_EQ(edit->text(), QStringLiteral("1"));

  ASSERT_FALSE(rig.app.backend.LinkOpen());
  Key(edit, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_TRUE(rig.warning.isVisible());
  EXPECT_EQ(rig.app.backend.Session().model.NewDeviceId, 1);
  EXPECT_FALSE(rig.app.backend.Session().flags.AwaitIdAck);
}

// Only typed characters are judged: the keys that type none keep their meaning (each sent as the platform sends
// it, with the control character it carries), while letters are still swallowed.
TEST(DeviceId, TheEditPassesTabDeleteAndTheShortcutsButNoLetters) {
  App();
  Rig rig({}, false);
  QLineEdit* edit = rig.form.GroupBox2->RzEdit2;
  const auto press = [edit](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent e(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(edit, &e);
  };
  edit->setText(QStringLiteral("17"));
  edit->setCursorPosition(0);
  press(Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7F"));
  EXPECT_EQ(edit->text(), QStringLiteral("7"));

  edit->setText(QStringLiteral("25"));
  press(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
  EXPECT_EQ(edit->selectedText(), QStringLiteral("25"));
  QGuiApplication::clipboard()->clear();
  press(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("25"));
  edit->setText(QStringLiteral("1"));
  edit->end(false);
  press(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
  EXPECT_EQ(edit->text(), QStringLiteral("125"));

  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
  } letters[] = {
      {Qt::Key_A, Qt::NoModifier, "a"}, {Qt::Key_C, Qt::ShiftModifier, "C"}, {Qt::Key_Space, Qt::NoModifier, " "}};
  edit->setText(QStringLiteral("125"));
  for (const auto& l : letters) {
    press(l.key, l.modifiers, QString::fromLatin1(l.text));
    EXPECT_EQ(edit->text(), QStringLiteral("125")) << l.text;
  }

  // Tab moves the focus on.
  edit->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(rig.form.focusWidget(), edit);
  press(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  EXPECT_NE(rig.form.focusWidget(), edit);
  EXPECT_EQ(edit->text(), QStringLiteral("125"));
}

// Waits until the simulator took `frame` after the first `from` frames.
bool Took(const Sim& sim, std::size_t from, const std::string& hex) {
  return WaitUntil(
      [&] {
        const std::vector<std::string> sent = HexesSince(sim, from);
        return std::find(sent.begin(), sent.end(), hex) != sent.end();
      },
      3000);
}

void PickThreshold(TForm1& form, int item) {
  form.RzGroupBox13->RzComboBox9->setCurrentIndex(item);
  emit form.RzGroupBox13->RzComboBox9->activated(item);
}

bool MidRowShown(TForm1& f) { return f.GroupBox1->RzButton51->isVisibleTo(f.GroupBox1); }
bool HighRowShown(TForm1& f) { return f.GroupBox1->RzButton45->isVisibleTo(f.GroupBox1); }

// Unit 3 takes no new ID (it is silent), so the assignment times out while unit 9 answers the polls under the new
// index. A settings write acknowledged after that (here the threshold's, by unit 9) confirms no ID: the assignment
// awaits nothing once it has ended, and only its own end shows "DeviceID change to".
TEST(DeviceId, AnAcknowledgeAfterTheTimeOutConfirmsNothing) {
  App();
  Sim sim({"--ids", "3,9"});
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  rig.ChooseDevice(3);
  rig.ConnectAndPoll();
  rig.AwaitPolls(1);
  sim.Command(QStringLiteral("silent 3"));
  rig.form.GroupBox2->RzEdit2->setText(QStringLiteral("9"));
  rig.form.GroupBox2->Button1->click();
  const DeviceBackend& backend = rig.app.backend;
  ASSERT_TRUE(backend.Runner().Busy());
  ASSERT_TRUE(WaitUntil([&] { return !backend.Runner().Busy(); }, 20000));
  EXPECT_FALSE(backend.Session().flags.AwaitIdAck);
  EXPECT_TRUE(rig.Connected());

  const std::size_t before = sim.Wire().size();
  PickThreshold(rig.form, 5);
  const std::string ack = wire::Frame(8, 0x51, 0, 0x21, 0, {});
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto lines = sim.Wire();
        return std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                           [&](const WireLine& l) { return l.dir == "TX" && l.hex == ack; });
      },
      20000))
      << "unit 9 did not acknowledge the threshold";
  rig.AwaitPolls();  // the acknowledge has been read long since; a confirmation would have shown
  EXPECT_FALSE(rig.app.deviceId.Timer2.Enabled());
  EXPECT_TRUE(rig.dialogs.Shown().empty());
}

TEST(DeviceSettings, BtlModesThresholdAndRecoupOnTheWire) {
  App();
  Sim sim({"--ids", "1"});
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  rig.ConnectAndPoll();
  rig.AwaitPolls(1);
  TForm1& f = rig.form;
  const ParameterModel& m = rig.app.backend.Session().model;

  // No to the question leaves everything as it was.
  rig.dialogs.ExpectQuestion(QStringLiteral("Notice"), QStringLiteral("Want to set BTL mode?"), false);
  f.GroupBox1->RzButton7->click();
  EXPECT_FALSE(f.rzgrpbx_btl->isVisible());
  rig.dialogs.ExpectQuestion(QStringLiteral("Notice"), QStringLiteral("Want to set BTL mode?"), true);
  f.GroupBox1->RzButton7->click();
  ASSERT_TRUE(f.rzgrpbx_btl->isVisible());
  EXPECT_EQ(f.rzgrpbx_btl->pos(), QPoint(7, 232));
  EXPECT_EQ(ButtonColor(f.rzgrpbx_btl->btn_btl0), kButtonRed);

  std::size_t before = sim.Received().size();
  f.rzgrpbx_btl->btn_btl3->click();  // "High-Mid BTL-One Ch Mode"
  EXPECT_FALSE(MidRowShown(f));
  EXPECT_FALSE(HighRowShown(f));
  EXPECT_EQ(ButtonColor(f.GroupBox1->RzButton7), kButtonGreen);
  EXPECT_EQ(ButtonColor(f.rzgrpbx_btl->btn_btl3), kButtonRed);
  EXPECT_EQ(ButtonColor(f.rzgrpbx_btl->btn_btl0), kButtonNormal);
  EXPECT_TRUE(f.rzgrpbx_btl->isVisible());
  // Main settings of the unit's neutral group (volume 301 = 2D 01) with BtlMode 3 in the record's last byte.
  EXPECT_TRUE(Took(sim, before, "A5A5A500A10003000008" "00002D0100000003" "85AA"));
  before = sim.Received().size();
  f.rzgrpbx_btl->btn_btl0->click();  // "No BTL"
  EXPECT_TRUE(MidRowShown(f));
  EXPECT_TRUE(HighRowShown(f));
  EXPECT_EQ(ButtonColor(f.GroupBox1->RzButton7), kButtonNormal);
  EXPECT_TRUE(Took(sim, before, "A5A5A500A10003000008" "00002D0100000000" "86AA"));
  f.rzgrpbx_btl->btn1->click();
  EXPECT_FALSE(f.rzgrpbx_btl->isVisible());

  // "50 °C" is item 10; ">=70 °C" item 0.
  f.GroupBox1->RzButton11->click();
  ASSERT_TRUE(f.RzGroupBox13->isVisible());
  EXPECT_EQ(f.RzGroupBox13->RzComboBox9->itemText(10), QStringLiteral("50 \u00B0C"));
  for (int item : {10, 0}) {
    before = sim.Received().size();
    PickThreshold(f, item);
    EXPECT_EQ(m.TempThreshold, item);
    // The threshold in payload byte 5; the rest as the unit reported it, the ID unchanged.
    const std::string write = wire::Frame(0, wire::kWrite, 0, 0x21, 0, wire::DeviceSettingsRecord(1, 0, 0, 1, item));
    EXPECT_TRUE(Took(sim, before, write)) << item;
  }
  EXPECT_EQ(rig.app.backend.Session().DeviceIndex, 0);

  // Recoup twice: 1, then 0, and the button red and back.
  for (int recoup : {1, 0}) {
    before = sim.Received().size();
    f.GroupBox1->RzButton98->click();
    EXPECT_EQ(m.Recoup, recoup);
    EXPECT_EQ(ButtonColor(f.GroupBox1->RzButton98), recoup ? kButtonRed : kButtonNormal);
    EXPECT_TRUE(Took(sim, before, wire::Frame(0, wire::kWrite, 0, 3, 0, wire::MainRecord(recoup, 301, 0, 0, 0))))
        << recoup;
  }
}

TEST(DeviceSettings, WithoutALinkTheControlsChangeTheModelAndTheStripOnly) {
  App();
  Rig rig({}, false);
  TForm1& f = rig.form;
  const DeviceSession& s = rig.app.backend.Session();
  rig.dialogs.ExpectQuestion(QStringLiteral("Notice"), QStringLiteral("Want to set BTL mode?"), true);
  f.GroupBox1->RzButton7->click();
  f.rzgrpbx_btl->btn_btl2->click();
  EXPECT_EQ(s.model.BtlMode, 2);
  EXPECT_FALSE(MidRowShown(f));
  EXPECT_TRUE(HighRowShown(f));
  PickThreshold(f, 4);
  EXPECT_EQ(s.model.TempThreshold, 4);
  f.GroupBox1->RzButton98->click();
  EXPECT_EQ(s.model.Recoup, 1);
  EXPECT_EQ(ButtonColor(f.GroupBox1->RzButton98), kButtonRed);
  EXPECT_FALSE(s.commandSlots.AnyPending());
}

// A settings write to every unit would give them all one ID: in broadcast mode the threshold stays in the model
// and the user is told to set it unit by unit.
TEST(DeviceSettings, BroadcastModeSendsNoThreshold) {
  App();
  Sim sim({"--ids", "1,2"});
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  rig.dialogs.ExpectMessage(QStringLiteral("The broadcast mode has been opened."));
  rig.form.GroupBox2->RzButton8->click();
  rig.dialogs.ExpectQuestion(
      QStringLiteral("Notice"),
      QStringLiteral("In broadcast mode must put all equipment unified data, otherwise cannot broadcast mode."), true);
  rig.ClickConnect();
  ASSERT_TRUE(rig.app.backend.LinkOpen());
  const std::size_t before = sim.Received().size();
  rig.dialogs.ExpectMessage(QStringLiteral(
      "The temperature threshold is not sent in broadcast mode.\nSet it on each device by its own ID."));
  rig.app.deviceSettings.RzComboBox9Change(10);
  EXPECT_EQ(rig.app.backend.Session().model.TempThreshold, 10);
  EXPECT_EQ(rig.app.backend.Session().DeviceIndex, kBroadcastIndex);
  // Nothing was queued for it (so nothing can go out later), and nothing went out.
  EXPECT_FALSE(rig.app.backend.Session().commandSlots.IsPending(kDeviceSettingsSlot));
  for (const std::string& hex : HexesSince(sim, before))
    EXPECT_FALSE(hex.substr(8, 2) == "A1" && hex.substr(12, 2) == "21") << "a settings write went out: " << hex;
  rig.app.connection.Button3Click();
}

}  // namespace
}  // namespace k7310::test
