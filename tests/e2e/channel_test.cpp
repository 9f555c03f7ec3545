// The channel controls against the simulator: mute, polarity, the master volume, the limiter lists and the delay
// bar go out as their records through the channel's slot; with no link they change the model and send nothing.
#include "tests/support/backend_probe.h"
#include "tests/e2e/rig.h"
#include "tests/e2e/user_input.h"
#include "tests/support/wire_frames.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "kit/button_color.h"
#include "kit/pictures.h"
#include "channel/ui/gain_controller.h"
#include "eq/scales.h"
#include "protocol/catalogue.h"

namespace k7310::test {
namespace {

// Expected frames come from the hand-written wire layout (tests/support/wire_frames.h), never the program's builders.
std::string Hex(const std::string& frame) { return frame; }

// The first ten bytes name the command, the device and the record: frames with the same head write the same thing.
std::string Head(const std::string& frame) { return frame.substr(0, 20); }

int CountSince(const Sim& sim, std::size_t from, const std::string& head) {
  const auto rx = sim.Received();
  int n = 0;
  for (std::size_t i = from; i < rx.size(); ++i)
    if (rx[i].hex.substr(0, 20) == head) ++n;
  return n;
}

bool LastIs(const Sim& sim, const std::string& hex) {
  return WaitUntil([&] {
    const auto rx = sim.Received();
    return !rx.empty() && rx.back().hex == hex;
  }, 15000);
}



// The knob picture stands at (73, top) of the fader.
bool KnobDrawnAt(const QImage& canvas, int top, const QPixmap& knob) {
  const QImage k = knob.toImage().convertToFormat(canvas.format());
  return canvas.copy(73, top, k.width(), k.height()) == k;
}


class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() : sim({"--ids", "1"}) {
    App();
    rig = std::make_unique<Rig>(QStringList{sim.paths.value(0)});
  }
  void Connect() {
    rig->SkipStartupSweep();
    rig->ConnectAndPoll();
    rig->AwaitPolls(1);
  }
  ParameterModel& Model() { return WritableSession(rig->app.backend).model; }
  std::uint8_t Device() { return rig->app.backend.Session().DeviceIndex; }

  Sim sim;
  std::unique_ptr<Rig> rig;
};

TEST_F(ChannelTest, MuteTwiceSendsOffThenOnAndPolarityFlipsItsOwnRecord) {
  Connect();
  ChannelStrip& strip = *rig->form.GroupBox1;
  ASSERT_EQ(Model().OutOn[1], 1);
  const std::size_t before = sim.Received().size();

  strip.RzButton52->click();  // Mid mute
  EXPECT_EQ(ButtonColor(strip.RzButton52), kButtonRed);
  EXPECT_EQ(Model().OutOn[1], 0);
  // Mid's settings record of the unit's neutral group (gain C8), sound off.
  ASSERT_TRUE(LastIs(sim, "A5A5A500A10001000008" "C800000000000000" "60AA"));
  strip.RzButton52->click();
  EXPECT_EQ(ButtonColor(strip.RzButton52), kButtonNormal);
  EXPECT_EQ(Model().OutOn[1], 1);
  const std::string on = wire::ChannelWrite(Model(), Device(), 1);
  ASSERT_TRUE(LastIs(sim, Hex(on)));
  EXPECT_EQ(CountSince(sim, before, Head(on)), 2);
  EXPECT_EQ(on, "A5A5A500A10001000008" "C801000000000000" "61AA");  // OutOn, the record's second byte

  // A quick double click: the scheduler may carry both marks in one frame, which then says "on".
  const std::size_t quick = sim.Received().size();
  strip.RzButton52->click();
  strip.RzButton52->click();
  ASSERT_TRUE(LastIs(sim, Hex(on)));
  rig->AwaitPolls();
  EXPECT_EQ(CountSince(sim, quick, Head(on)), 1);

  // Polarity: the Low row writes Low's settings, the Main button the Main record; captions follow.
  strip.RzButton3->click();
  EXPECT_EQ(strip.RzButton3->text(), QStringLiteral("-"));
  ASSERT_TRUE(LastIs(sim, Hex(wire::ChannelWrite(Model(), Device(), 2))));
  strip.RzButton6->click();
  EXPECT_EQ(strip.RzButton6->text(), QStringLiteral("-"));
  EXPECT_EQ(Model().OutPolarity[3], 1);
  ASSERT_TRUE(LastIs(sim, Hex(wire::MainWrite(Model(), Device()))));
  strip.RzButton6->click();
  EXPECT_EQ(strip.RzButton6->text(), QStringLiteral("+"));
  ASSERT_TRUE(LastIs(sim, Hex(wire::MainWrite(Model(), Device()))));
}

TEST_F(ChannelTest, VolumeAtZeroShowsMuteAndStillSends) {
  Connect();
  ChannelStrip& strip = *rig->form.GroupBox1;
  strip.TrackBar1->setValue(300);
  strip.TrackBar1->setValue(301);
  EXPECT_EQ(strip.Label1->text(), QStringLiteral("0.0 dB"));
  ASSERT_TRUE(LastIs(sim, Hex(wire::MainWrite(Model(), Device()))));
  strip.TrackBar1->setValue(1);
  EXPECT_EQ(strip.Label1->text(), QStringLiteral("-60.0 dB"));
  strip.TrackBar1->setValue(0);
  EXPECT_EQ(strip.Label1->text(), QStringLiteral("Mute"));
  EXPECT_EQ(Model().MasterVolume, 0);
  const std::string main = Hex(wire::MainWrite(Model(), Device()));
  ASSERT_TRUE(LastIs(sim, main));
  EXPECT_EQ(main, "A5A5A500A10003000008" "0000000000000000" "AAAA");  // MasterVolume 0 in bytes 2 and 3

  // Showing a received block moves the bar without sending.
  const std::size_t before = sim.Received().size();
  Model().MasterVolume = 150;
  rig->app.view.ShowModel();
  EXPECT_EQ(strip.Label1->text(), QStringLiteral("-30.2 dB"));
  rig->AwaitPolls();
  EXPECT_EQ(CountSince(sim, before, main.substr(0, 20)), 0);
}

TEST_F(ChannelTest, LimiterPickWritesOnlyTheSelectedOutput) {
  Connect();
  ChannelStrip& strip = *rig->form.GroupBox1;
  LimiterPanel& panel = *rig->form.RzGroupBox7;
  Model().LimAttack[1] = 3;
  Model().LimRelease[0] = 6;
  strip.RzButton49->click();  // Mid limiter
  ASSERT_TRUE(panel.isVisible());
  EXPECT_EQ(panel.RzLabel5->text(), QStringLiteral("Mid--Limiter"));
  EXPECT_EQ(panel.RzComboBox3->currentIndex(), 3);
  ASSERT_EQ(panel.RzComboBox2->count(), 20);
  EXPECT_EQ(panel.RzComboBox2->itemText(19), QStringLiteral("0dBu"));
  EXPECT_EQ(panel.RzComboBox3->itemText(0), QStringLiteral("0.5 ms"));
  EXPECT_EQ(panel.RzComboBox5->itemText(6), QStringLiteral("5000ms"));
  EXPECT_FALSE(panel.RzComboBox4->isVisible());
  const std::size_t before = sim.Received().size();

  Choose(panel.RzComboBox2, 19);
  EXPECT_EQ(Model().LimThreshold[1], 19);
  const std::string mid = wire::LimiterWrite(Model(), Device(), 1);
  ASSERT_TRUE(LastIs(sim, Hex(mid)));
  EXPECT_EQ(mid, "A5A5A500A10001020008" "1303000000000000" "BAAA");  // threshold 19, the attack as it was
  rig->AwaitPolls();
  EXPECT_EQ(CountSince(sim, before, Head(mid)), 1);
  EXPECT_EQ(CountSince(sim, before, Head(wire::LimiterWrite(Model(), Device(), 0))), 0);
  EXPECT_EQ(CountSince(sim, before, Head(wire::LimiterWrite(Model(), Device(), 2))), 0);

  // Reopening for High shows High's choices.
  strip.RzButton43->click();
  EXPECT_EQ(panel.RzLabel5->text(), QStringLiteral("High--Limiter"));
  EXPECT_EQ(panel.RzComboBox2->currentIndex(), Model().LimThreshold[0]);
  EXPECT_EQ(panel.RzComboBox5->currentIndex(), 6);
  // A block applied while it is open (a recall) refills it, and refilling sends nothing.
  const std::size_t beforeRefill = sim.Received().size();
  Model().LimThreshold[0] = 5;
  emit rig->app.backend.ModelApplied();
  EXPECT_EQ(panel.RzComboBox2->currentIndex(), 5);
  rig->AwaitPolls();
  EXPECT_EQ(CountSince(sim, beforeRefill, Head(wire::LimiterWrite(Model(), Device(), 0))), 0);
}

TEST_F(ChannelTest, MainDelayShowsItsReadoutsAndWritesTheMainRecord) {
  Connect();
  ChannelStrip& strip = *rig->form.GroupBox1;
  DelayPanel& panel = *rig->form.RzGroupBox6;
  Model().OutDelay[3] = 100;
  const std::size_t before = sim.Received().size();
  const std::string mainHead = Head(wire::MainWrite(Model(), Device()));
  strip.RzButton5->click();  // Main delay
  ASSERT_TRUE(panel.isVisible());
  EXPECT_EQ(panel.RzLabel4->text(), QStringLiteral("Mian--Delay"));
  EXPECT_EQ(panel.ScrollBar1->value(), 100);
  EXPECT_EQ(panel.RzEdit18->text(), QStringLiteral("2.100 Ms"));
  EXPECT_EQ(panel.RzLabel3->text(), QStringLiteral("0.723 Mm"));
  EXPECT_EQ(panel.RzLabel20->text(), QStringLiteral("2.373 Ft"));
  rig->AwaitPolls();
  EXPECT_EQ(CountSince(sim, before, mainHead), 0);  // opening sends nothing

  panel.ScrollBar1->setValue(412);
  EXPECT_EQ(panel.RzEdit18->text(), QStringLiteral("8.652 Ms"));
  EXPECT_EQ(panel.RzLabel3->text(), QStringLiteral("2.980 Mm"));
  EXPECT_EQ(panel.RzLabel20->text(), QStringLiteral("9.777 Ft"));
  EXPECT_EQ(Model().OutDelay[3], 412);
  const std::string main = Hex(wire::MainWrite(Model(), Device()));
  ASSERT_TRUE(LastIs(sim, main));
  EXPECT_EQ(main, "A5A5A500A10003000008" "00002D019C010000" "1BAA");  // delay 412 in bytes 4 and 5, low first
  EXPECT_EQ(CountSince(sim, before, Head(wire::ChannelWrite(Model(), Device(), 0))), 0);

  // The time edit only displays: a typed value is put back on Enter.
  QLineEdit* time = panel.RzEdit18;
  QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(time, &in);
  time->selectAll();
  QKeyEvent five(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("5"));
  QApplication::sendEvent(time, &five);
  EXPECT_EQ(time->text(), QStringLiteral("5"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(time, &enter);
  EXPECT_EQ(time->text(), QStringLiteral("8.652 Ms"));
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(time, &out);
  EXPECT_EQ(Model().OutDelay[3], 412);

  // An output's delay writes its own channel settings.
  strip.RzButton56->click();  // Low delay
  EXPECT_EQ(panel.RzLabel4->text(), QStringLiteral("Low--Delay"));
  panel.ScrollBar1->setValue(7);
  EXPECT_EQ(Model().OutDelay[2], 7);
  EXPECT_EQ(Model().OutDelay[3], 412);
  ASSERT_TRUE(LastIs(sim, Hex(wire::ChannelWrite(Model(), Device(), 2))));
}

TEST_F(ChannelTest, WithoutALinkEveryControlChangesTheModelAndNothingGoesOut) {
  rig->SkipStartupSweep();
  ChannelStrip& strip = *rig->form.GroupBox1;
  ASSERT_FALSE(rig->app.backend.LinkOpen());
  strip.RzButton46->click();
  strip.RzButton1->click();
  strip.TrackBar1->setValue(77);
  strip.RzButton55->click();
  Choose(rig->form.RzGroupBox7->RzComboBox5, 4);
  strip.RzButton44->click();
  rig->form.RzGroupBox6->ScrollBar1->setValue(20);
  const ParameterModel& m = Model();
  EXPECT_EQ(m.OutOn[0], 0);
  EXPECT_EQ(ButtonColor(strip.RzButton46), kButtonRed);
  EXPECT_EQ(m.OutPolarity[0], 1);
  EXPECT_EQ(m.MasterVolume, 77);
  EXPECT_EQ(strip.Label1->text(), QStringLiteral("-44.8 dB"));
  EXPECT_EQ(m.LimRelease[2], 4);
  EXPECT_EQ(m.OutDelay[0], 20);
  EXPECT_EQ(rig->form.RzGroupBox6->RzEdit18->text(), QStringLiteral("0.420 Ms"));
  EXPECT_FALSE(rig->app.backend.Session().commandSlots.AnyPending());  // nothing waits to go out either
  // The unit's block after a connect replaces the model, and the panel shows the unit's value.
  rig->ConnectAndPoll();
  rig->AwaitPolls(1);
  ASSERT_NE(Model().OutDelay[0], 20);
  strip.RzButton44->click();
  EXPECT_EQ(rig->form.RzGroupBox6->ScrollBar1->value(), Model().OutDelay[0]);
  const std::uint8_t d = Device();
  for (const std::string& head : {Head(wire::ChannelWrite(m, d, 0)), Head(wire::MainWrite(m, d)),
                                  Head(wire::LimiterWrite(m, d, 2))})
    EXPECT_EQ(CountSince(sim, 0, head), 0) << head;
}

TEST_F(ChannelTest, GainEditStripsTheUnitClampsAndSnaps) {
  rig->SkipStartupSweep();
  ChannelStrip& strip = *rig->form.GroupBox1;
  GainPanel& panel = *rig->form.RzGroupBox5;
  struct Case {
    int channel;
    const char* typed;
    int index;
    const char* shown;
  };
  const Case cases[] = {
      {0, "7", 250, "5.0 dB"},      {2, "7", 200, "0.0 dB"},       {1, "-30", 0, "-20.0 dB"},
      {0, "4.95", 249, "4.9 dB"},   {0, "0.05", 200, "0.0 dB"},    {2, "-3.04", 170, "-3.0 dB"},
      {1, "-12.0", 80, "-12.0 dB"}, {0, "--", 200, "0.0 dB"},  // not a number: the text on entry
  };
  for (const Case& k : cases) {
    strip.GainButtons[static_cast<std::size_t>(k.channel)]->click();
    ASSERT_TRUE(panel.isVisible());
    TypeAndLeave(panel.RzEdit17, QString::fromLatin1(k.typed));
    EXPECT_EQ(Model().OutGainIndex[static_cast<std::size_t>(k.channel)], k.index) << k.typed;
    EXPECT_EQ(panel.RzEdit17->text(), QString::fromLatin1(k.shown)) << k.typed;
    EXPECT_EQ(rig->app.gain.KnobTop(k.channel), FaderKnobTop(ChannelGainTable[static_cast<std::size_t>(k.index)]));
  }
  // The text as shown, unit and all, reads back as the same gain.
  TypeAndLeave(panel.RzEdit17, QStringLiteral("-6.5dB"));
  EXPECT_EQ(Model().OutGainIndex[0], 135);
}

TEST_F(ChannelTest, FaderDrawsTheKnobAndItsDragMarksTheCommand) {
  Connect();
  ChannelStrip& strip = *rig->form.GroupBox1;
  GainPanel& panel = *rig->form.RzGroupBox5;
  GainController& gain = rig->app.gain;
  EXPECT_EQ(FaderKnobTop(5.0), 21);
  EXPECT_EQ(FaderKnobTop(0.0), 56);
  EXPECT_EQ(FaderKnobTop(-20.0), 200);

  Model().OutGainIndex[2] = 200;  // Low at 0.0 dB: the knob at 56
  strip.RzButton57->click();
  EXPECT_EQ(panel.RzLabel2->text(), QStringLiteral("Low--Gain"));
  EXPECT_EQ(panel.RzEdit17->text(), QStringLiteral("0.0 dB"));
  ASSERT_EQ(gain.KnobTop(2), 56);
  EXPECT_TRUE(KnobDrawnAt(gain.Canvas(), 56, FaderKnobPicture()));

  // The hit box is strict: its edge does nothing, its inside takes the knob and draws it hot.
  Mouse(panel.Image2, QEvent::MouseButtonPress, {73, 60});
  EXPECT_FALSE(gain.Dragging());
  Mouse(panel.Image2, QEvent::MouseButtonPress, {78, 60});
  ASSERT_TRUE(gain.Dragging());
  EXPECT_TRUE(KnobDrawnAt(gain.Canvas(), 56, FaderKnobHotPicture()));

  // Above row 62 the Low knob stays, yet every move marks Low's settings.
  const std::size_t before = sim.Received().size();
  const std::string head = Head(wire::ChannelWrite(Model(), Device(), 2));
  Mouse(panel.Image2, QEvent::MouseMove, {78, 40});
  EXPECT_EQ(gain.KnobTop(2), 56);
  EXPECT_EQ(Model().OutGainIndex[2], 200);
  ASSERT_TRUE(WaitUntil([&] { return CountSince(sim, before, head) == 1; }, 15000));
  rig->AwaitPolls();
  Mouse(panel.Image2, QEvent::MouseMove, {78, 30});
  ASSERT_TRUE(WaitUntil([&] { return CountSince(sim, before, head) == 2; }, 15000));

  // In range the knob follows and the gain is the shown one: row 105 is -6.0 dB.
  Mouse(panel.Image2, QEvent::MouseMove, {78, 105});
  EXPECT_EQ(gain.KnobTop(2), 100);
  EXPECT_EQ(panel.RzEdit17->text(), QStringLiteral("-6.0 dB"));
  EXPECT_EQ(Model().OutGainIndex[2], 140);
  EXPECT_TRUE(KnobDrawnAt(gain.Canvas(), 100, FaderKnobHotPicture()));
  Mouse(panel.Image2, QEvent::MouseButtonRelease, {78, 105});
  EXPECT_FALSE(gain.Dragging());
  EXPECT_TRUE(KnobDrawnAt(gain.Canvas(), 100, FaderKnobPicture()));
  ASSERT_TRUE(LastIs(sim, Hex(wire::ChannelWrite(Model(), Device(), 2))));

  // Up at +5.0 dB (High) does nothing; down steps one entry and sends.
  Model().OutGainIndex[0] = 250;
  strip.RzButton45->click();
  rig->AwaitPolls();
  const std::size_t atTop = sim.Received().size();
  const std::string highHead = Head(wire::ChannelWrite(Model(), Device(), 0));
  panel.SpinButton1->UpRight->click();
  rig->AwaitPolls();
  EXPECT_EQ(CountSince(sim, atTop, highHead), 0);
  EXPECT_EQ(Model().OutGainIndex[0], 250);
  panel.SpinButton1->DownLeft->click();
  EXPECT_EQ(panel.RzEdit17->text(), QStringLiteral("4.9 dB"));
  EXPECT_EQ(gain.KnobTop(0), FaderKnobTop(4.9));
  ASSERT_TRUE(LastIs(sim, Hex(wire::ChannelWrite(Model(), Device(), 0))));
}


// The time edit puts its remembered text back when it is left. The bar moved while the edit held the focus: leaving
// it shows the time the delay has now, not the one it had when the edit was entered.
TEST_F(ChannelTest, LeavingTheDelayTimeAfterTheBarMovedShowsTheNewTime) {
  Connect();
  DelayPanel& panel = *rig->form.RzGroupBox6;
  QLineEdit* time = panel.RzEdit18;
  Model().OutDelay[0] = 100;
  rig->form.GroupBox1->RzButton44->click();  // High delay
  ASSERT_EQ(time->text(), QStringLiteral("2.100 Ms"));
  // The user clicks into the edit (it takes the focus), then moves the bar.
  rig->form.activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return rig->form.isActiveWindow(); }, 15000)) << "the window never became active";
  time->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(time->hasFocus());
  panel.ScrollBar1->setValue(200);
  EXPECT_EQ(time->text(), QStringLiteral("4.200 Ms"));
  time->clearFocus();
  ASSERT_FALSE(time->hasFocus());
  EXPECT_EQ(time->text(), QStringLiteral("4.200 Ms"));
  EXPECT_EQ(Model().OutDelay[0], 200);
  // High's settings: gain C8, sound on, delay 200 (C8 00, low byte first), polarity +.
  const std::string high = wire::ChannelWrite(Model(), Device(), 0);
  EXPECT_EQ(high, "A5A5A500A10000000008" "C801C80000000000" "A8AA");
  ASSERT_TRUE(LastIs(sim, high));
  // Typing into it and pressing Enter also puts back the new time.
  Focus(time);
  TypeOver(time, QStringLiteral("5"));
  PressEnter(time);
  EXPECT_EQ(time->text(), QStringLiteral("4.200 Ms"));
  Leave(time);
  EXPECT_EQ(time->text(), QStringLiteral("4.200 Ms"));
}

// A block whose master volume is above the bar's end (301, 0 dB): the model holds 301, so the next Main settings
// write carries 301 (2D 01) and not the block's value.
TEST_F(ChannelTest, AGroupWithTheVolumeAboveTheBarsEndIsHeldAt301AndTheMainWriteCarriesIt) {
  Connect();
  rig->AwaitPolls();
  // The unit's active group takes a Main settings record with volume 400 (90 01): a write the program never makes,
  // put on the line by the test.
  const wire::Raw over = wire::FrameBytes(0, wire::kWrite, 0, 3, 0, wire::MainRecord(0, 400, 0, 0, 0));
  ASSERT_EQ(wire::Hex(over), "A5A5A500A10003000008" "0000900100000000" "3BAA");
  ASSERT_TRUE(BackendProbe(rig->app.backend).Transmit(Bytes(over.begin(), over.end())));
  ASSERT_TRUE(WaitUntil([&] {
    const auto rx = sim.Received();
    return std::any_of(rx.begin(), rx.end(), [&](const WireLine& l) { return l.hex == wire::Hex(over); });
  }, 15000));
  // Connect again: the unit's group arrives with it.
  const std::size_t sentBefore = sim.Wire().size();
  rig->ClickConnect();
  ASSERT_FALSE(rig->app.backend.LinkOpen());
  rig->AwaitConnectButton();
  rig->ConnectAndPoll();
  rig->AwaitPolls(1);
  const auto wireLog = sim.Wire();
  const auto group = std::find_if(wireLog.begin() + static_cast<std::ptrdiff_t>(sentBefore), wireLog.end(),
                                  [](const WireLine& l) { return l.dir == "TX" && l.hex.substr(8, 6) == "520028"; });
  ASSERT_NE(group, wireLog.end()) << "no active group came";
  EXPECT_EQ(group->hex.substr(2 * 226, 16), "0000900100000000") << "the unit's Main record";
  EXPECT_EQ(Model().MasterVolume, 301);
  ChannelStrip& strip = *rig->form.GroupBox1;
  EXPECT_EQ(strip.Label1->text(), QStringLiteral("0.0 dB"));

  strip.RzButton6->click();  // Main polarity
  ASSERT_TRUE(LastIs(sim, "A5A5A500A10003000008" "00002D0100000100" "87AA"));
  EXPECT_EQ(wire::MainWrite(Model(), Device()), "A5A5A500A10003000008" "00002D0100000100" "87AA");
}

// Enter in the gain edit commits its text even when it is unchanged: the channel's settings go out again. Leaving
// the edit unchanged sends nothing.
TEST_F(ChannelTest, EnterInTheUnchangedGainEditSendsTheChannelAndLeavingItSendsNothing) {
  Connect();
  ChannelStrip& strip = *rig->form.GroupBox1;
  GainPanel& panel = *rig->form.RzGroupBox5;
  strip.GainButtons[1]->click();  // Mid gain
  ASSERT_TRUE(panel.isVisible());
  QLineEdit* edit = panel.RzEdit17;
  ASSERT_EQ(edit->text(), QStringLiteral("0.0 dB"));
  rig->AwaitPolls();
  // Mid's settings record of the unit's neutral group: gain C8, sound on.
  const std::string mid = "A5A5A500A10001000008" "C801000000000000" "61AA";
  EXPECT_EQ(mid, wire::ChannelWrite(Model(), Device(), 1));
  const std::size_t before = sim.Received().size();
  Focus(edit);
  PressEnter(edit);
  ASSERT_TRUE(LastIs(sim, mid));
  rig->AwaitPolls();
  EXPECT_EQ(CountSince(sim, before, Head(mid)), 1);
  PressEnter(edit);  // and again
  ASSERT_TRUE(WaitUntil([&] { return CountSince(sim, before, Head(mid)) == 2; }, 15000));
  EXPECT_EQ(edit->text(), QStringLiteral("0.0 dB"));

  const std::size_t left = sim.Received().size();
  Leave(edit);
  Focus(edit);
  Leave(edit);
  rig->AwaitPolls();
  EXPECT_EQ(CountSince(sim, left, Head(mid)), 0);
}

}  // namespace
}  // namespace k7310::test
