// The EQ panel against the simulator: a marker drag goes out as the band's frame through its slot, the band's edits
// follow it, and a unit whose active group has a shaped band shows that curve right after connecting.
#include "tests/e2e/rig.h"
#include "tests/e2e/user_input.h"
#include "tests/support/wire_frames.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

#include "kit/number_text.h"
#include "eq/response.h"
#include "eq/scales.h"
#include "eq/ui/eq_box.h"
#include "eq/ui/response_graph.h"
#include "protocol/catalogue.h"
#include "tests/unit/protocol_fixtures.h"

namespace k7310::test {
namespace {



// Some pixel of the column is the curve's red, away from the 0 dB row.
bool CurveLeavesZeroAt(const QImage& canvas, int column) {
  for (int y = 18; y < 225; ++y)
    if (std::abs(y - 86) > 3 && canvas.pixelColor(column, y) == QColor(255, 0, 0)) return true;
  return false;
}

TEST(Eq, DraggingTheThirdHighMarkerSendsItsBandAndTheCurveSurvivesAReconnect) {
  App();
  Sim sim({"--ids", "1"});
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  rig.ConnectAndPoll();
  rig.AwaitPolls(1);
  const std::size_t before = sim.Received().size();

  rig.form.GroupBox1->RzButton41->click();  // High EQ
  ASSERT_TRUE(rig.form.RzGroupBox8->isVisible());
  EXPECT_EQ(rig.form.RzGroupBox8->RzLabel19->text(), QStringLiteral("High--EQ"));
  ResponseGraph* graph = rig.form.RzGroupBox8->Image5;
  EXPECT_FALSE(CurveLeavesZeroAt(graph->Canvas(), 300));

  // The unit's group has every band at the lowest frequency: band 3 is typed to 500 Hz first.
  TypeAndEnter(rig.form.RzGroupBox8->RzEdit96, QStringLiteral("500"));
  // Press 7 pixels from marker 3 (flat band 2), move in many small steps, release.
  const MarkerPoint start = rig.app.eq.curves.BandMarker[2];
  ASSERT_EQ(start.x, FreqToGraphX(FreqTable[static_cast<std::size_t>(rig.app.backend.Session().model.EqFreqIndex[2])]));
  Mouse(graph, QEvent::MouseButtonPress, {start.x + 7, start.y - 7});
  ASSERT_TRUE(rig.app.eq.Dragging());
  EXPECT_EQ(rig.app.eq.SelectedBand, 2);
  QElapsedTimer dragClock;
  dragClock.start();
  for (int step = 1; step <= 40; ++step) {
    Mouse(graph, QEvent::MouseMove, {start.x + 2 * step, start.y - step});
    QCoreApplication::processEvents();
  }
  const QPoint end(start.x + 80, start.y - 40);
  Mouse(graph, QEvent::MouseButtonRelease, end);
  const qint64 dragMs = dragClock.elapsed();
  EXPECT_FALSE(rig.app.eq.Dragging());
  const ParameterModel& m = rig.app.backend.Session().model;
  EXPECT_EQ(m.EqFreqIndex[2], GraphXToFreqIndex(end.x()));
  EXPECT_EQ(m.EqPeakGainIndex[2], GraphYToGainIndex(end.y()));
  EXPECT_EQ(m.EqQIndex[2], 4);  // a drag never changes Q or type
  EXPECT_EQ(m.EqType[2], 0);
  // The band's row shows where it went; the curve rises there.
  EXPECT_EQ(rig.form.RzGroupBox8->RzEdit96->text().toStdString(),
            GeneralNumberText(FreqTable[static_cast<std::size_t>(m.EqFreqIndex[2])]));
  EXPECT_EQ(rig.form.RzGroupBox8->RzEdit108->text().toStdString(),
            GeneralNumberText(EqGainTable[static_cast<std::size_t>(m.EqPeakGainIndex[2])]));
  EXPECT_TRUE(CurveLeavesZeroAt(graph->Canvas(), rig.app.eq.curves.BandMarker[2].x + 12));

  // On the wire: the band's frames through its slot, far fewer than the moves, the last one for the final place.
  // High band 3: Area 0, Record 5; the dragged frequency and gain, type PEQ, shelf gain 0 dB (120), Q index 4.
  const std::string last = wire::Frame(
      0, wire::kWrite, 0, 0, 5, wire::EqBandRecord(GraphXToFreqIndex(end.x()), 0, GraphYToGainIndex(end.y()), 120, 4));
  ASSERT_TRUE(WaitUntil([&] {
    const auto rx = sim.Received();
    return !rx.empty() && rx.back().hex == last;
  }, 15000));
  int bandFrames = 0;
  auto rx = sim.Received();
  for (std::size_t i = before; i < rx.size(); ++i)
    if (rx[i].hex.substr(0, 20) == "A5A5A500A10000050008") ++bandFrames;  // High, record 5: band 3
  // Each send holds the scan for at least 500 ms (200 before it, 300 after): one frame in flight when the drag
  // began, one per 500 ms of dragging, and the last one for the final place.
  EXPECT_GE(bandFrames, 1);
  EXPECT_LE(bandFrames, 2 + dragMs / 500);
  EXPECT_LT(bandFrames, 40);
  EXPECT_EQ(last.size(), 40u);

  // Disconnect and connect again: the unit's active group carries the band, and the curve shows it at once.
  rig.ClickConnect();
  ASSERT_FALSE(rig.app.backend.LinkOpen());
  rig.app.eq.curves = EqCurves{};
  rig.AwaitConnectButton();
  rig.ConnectAndPoll();
  EXPECT_EQ(rig.app.backend.Session().model.EqFreqIndex[2], GraphXToFreqIndex(end.x()));
  rig.form.GroupBox1->RzButton41->click();
  EXPECT_TRUE(CurveLeavesZeroAt(graph->Canvas(), rig.app.eq.curves.BandMarker[2].x + 12));
}

TEST(Eq, TypedValuesSnapAndGoOutThroughTheBandsSlot) {
  App();
  Sim sim({"--ids", "1"});
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  rig.ConnectAndPoll();
  rig.AwaitPolls(1);
  rig.form.GroupBox1->RzButton41->click();  // High EQ
  const std::size_t before = sim.Received().size();
  EqBox& box = *rig.form.RzGroupBox8;
  TypeAndEnter(box.RzEdit94, QStringLiteral("1015"));  // halfway between 1000 and 1030: the lower one
  EXPECT_EQ(box.RzEdit94->text(), QStringLiteral("1000"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(box.RzEdit94, &enter);  // a second Enter without typing sends nothing
  TypeAndEnter(box.RzEdit106, QStringLiteral("-30"));  // clamped to -24
  EXPECT_EQ(box.RzEdit106->text(), QStringLiteral("-24"));
  const ParameterModel& m = rig.app.backend.Session().model;
  EXPECT_EQ(m.EqFreqIndex[0], 136);
  EXPECT_EQ(m.EqPeakGainIndex[0], 0);
  // High band 1: Area 0, Record 3; 1000 Hz is index 136 (88), gain -24 dB index 0, shelf 0 dB (78), Q index 4.
  const std::string last = "A5A5A500A10000030008" "8800000078000400" "5EAA";
  EXPECT_EQ(last, wire::EqBandWrite(m, 0, 0));
  ASSERT_TRUE(WaitUntil([&] {
    const auto rx = sim.Received();
    return !rx.empty() && rx.back().hex == last;
  }, 15000));
  rig.AwaitPolls();
  int bandFrames = 0;
  const auto rx = sim.Received();
  for (std::size_t i = before; i < rx.size(); ++i)
    if (rx[i].hex.substr(0, 20) == "A5A5A500A10000030008") ++bandFrames;  // High, record 3: band 1
  // The frequency commit and the gain commit; the scan may take the slot before the second, or carry both in one.
  EXPECT_GE(bandFrames, 1);
  EXPECT_LE(bandFrames, 2);
}


// "0 dB" pressed right after a connect, before the unit's active group has arrived: its apply would drop the six
// frames and the progress box would stay for good, so it is refused (no box, nothing queued). Once the group is in,
// it flattens the six bands behind the progress box, which goes away after the sixth frame.
TEST(Eq, ZeroDbIsRefusedUntilTheActiveGroupHasArrivedThenFlattensBehindTheProgressBox) {
  App();
  Sim sim({"--ids", "1"});
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  TForm1& f = rig.form;
  EqBox& box = *f.RzGroupBox8;
  const DeviceSession& s = rig.app.backend.Session();
  rig.ClickConnect();
  ASSERT_TRUE(rig.app.backend.LinkOpen());
  f.GroupBox1->RzButton41->click();  // High EQ, open before the group is in
  ASSERT_TRUE(box.isVisible());
  box.RzButton97->click();
  EXPECT_FALSE(f.RzGroupBox1->isVisibleTo(&f));
  EXPECT_FALSE(rig.app.backend.Flattening().Running());
  EXPECT_FALSE(s.commandSlots.AnyPending());
  for (QWidget* w : {static_cast<QWidget*>(&box), static_cast<QWidget*>(f.GroupBox1)})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return rig.app.backend.Timer(TimerId::Timer1).Enabled(); }, 15000)) << "no polling";
  rig.AwaitPolls(1);
  // High bands are records 3..8 of area 0: none was written.
  for (const WireLine& l : sim.Received())
    EXPECT_FALSE(l.hex.substr(0, 14) == "A5A5A500A10000" && l.hex.substr(14, 2) >= "03" && l.hex.substr(14, 2) <= "08")
        << l.hex;

  // Two bands off 0 dB, then "0 dB".
  TypeAndEnter(box.Bands[0].gain, QStringLiteral("6"));
  TypeAndEnter(box.Bands[3].gain, QStringLiteral("-3"));
  rig.AwaitPolls();
  const std::size_t before = sim.Received().size();
  box.RzButton97->click();
  EXPECT_TRUE(f.RzGroupBox1->isVisibleTo(&f));
  EXPECT_FALSE(box.isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return !f.RzGroupBox1->isVisibleTo(&f); }, 30000)) << "the progress never ended";
  EXPECT_EQ(f.RzGroupBox1->RzProgressBar1->value(), 96);
  EXPECT_TRUE(box.isEnabled());
  EXPECT_FALSE(rig.app.backend.Flattening().Running());
  // Each band's record at 0 dB (gain index 120 = 78), the rest of the unit's flat group: frequency index 0, PEQ,
  // shelf gain 0 dB, Q index 4.
  // The last frame leaves with the progress's end; the unit logs it a moment later.
  const std::string sixth = wire::Frame(0, wire::kWrite, 0, 0, 8, wire::EqBandRecord(0, 0, 120, 120, 4));
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto rx = sim.Received();
        return std::any_of(rx.begin() + static_cast<std::ptrdiff_t>(std::min(before, rx.size())), rx.end(),
                           [&](const WireLine& l) { return l.hex == sixth; });
      },
      15000));
  std::vector<std::string> sent;
  for (const WireLine& l : sim.Received()) sent.push_back(l.hex);
  sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
  EXPECT_EQ(wire::Frame(0, wire::kWrite, 0, 0, 3, wire::EqBandRecord(0, 0, 120, 120, 4)),
            "A5A5A500A10000030008" "0000780078000400" "AEAA");
  for (int b = 0; b < 6; ++b) {
    const std::string flat = wire::Frame(0, wire::kWrite, 0, 0, 3 + b, wire::EqBandRecord(0, 0, 120, 120, 4));
    EXPECT_EQ(std::count(sent.begin(), sent.end(), flat), 1) << "band " << b + 1;
    EXPECT_EQ(box.Bands[static_cast<std::size_t>(b)].gain->text(), QStringLiteral("0"));
    EXPECT_EQ(s.model.EqPeakGainIndex[static_cast<std::size_t>(b)], 120);
  }
}

// A group loaded while the panel is open (a file, a recall): the band rows, their type lists, the cutoffs and the
// crossover types show it at once. A crossover change then draws both filters with the types the model holds,
// also when the lists lag behind the model (a type set by another client of the backend).
TEST(Eq, AGroupLoadedWhileThePanelIsOpenRefillsItAndTheCrossoverCurveFollowsTheModel) {
  App();
  Sim sim({"--ids", "1"});
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  rig.ConnectAndPoll();
  rig.AwaitPolls(1);
  EqBox& box = *rig.form.RzGroupBox8;
  const ParameterModel& m = rig.app.backend.Model();
  rig.form.GroupBox1->RzButton41->click();  // High EQ
  ASSERT_TRUE(box.isVisible());
  ASSERT_EQ(box.RzComboBox69->currentIndex(), 0);
  ASSERT_EQ(box.Bands[1].type->currentIndex(), 0);

  // High: crossover at block byte 18 (high-pass index and type at 18, 19; low-pass at 22, 23), band b at 34 + 8 b
  // (frequency, type, peak gain, shelf gain, Q).
  std::string group = NeutralBlockText();
  for (auto [at, v] : std::vector<std::pair<std::size_t, int>>{
           {18, 60}, {19, 5}, {22, 200}, {23, 7},                 // high-pass 60/type 5, low-pass 200/type 7
           {34, 136}, {36, 150}, {40, 10},                        // band 1: 1000 Hz, +6 dB, Q index 10
           {42, 60}, {43, 1}, {46, 90},                           // band 2: low shelf at -6 dB
           {66, 200}, {67, 2}, {70, 165}, {72, 20}})              // band 5: high shelf at +9 dB, Q index 20
    PutByte(group, at, v);
  ASSERT_TRUE(rig.app.backend.ApplyBlock(group));
  ASSERT_EQ(m.EqType[1], 1);
  ASSERT_EQ(m.HpfType[kHigh], 5);
  EXPECT_EQ(box.Bands[0].freq->text(), QStringLiteral("1000"));
  EXPECT_EQ(box.Bands[0].gain->text(), QStringLiteral("6"));
  EXPECT_EQ(box.Bands[1].gain->text(), QStringLiteral("-6"));
  for (int b = 0; b < 6; ++b) {
    SCOPED_TRACE(b);
    const auto k = static_cast<std::size_t>(b);
    const EqBandRow& row = box.Bands[k];
    const int gain = m.EqType[k] == 0 ? m.EqPeakGainIndex[k] : m.EqShelfGainIndex[k];
    EXPECT_EQ(row.freq->text().toStdString(), GeneralNumberText(FreqTable[static_cast<std::size_t>(m.EqFreqIndex[k])]));
    EXPECT_EQ(row.q->text().toStdString(), GeneralNumberText(QTable[static_cast<std::size_t>(m.EqQIndex[k])]));
    EXPECT_EQ(row.gain->text().toStdString(), GeneralNumberText(EqGainTable[static_cast<std::size_t>(gain)]));
    EXPECT_EQ(row.type->currentIndex(), m.EqType[k]);
  }
  EXPECT_EQ(box.RzEdit205->text().toStdString(), GeneralNumberText(FreqTable[60]));
  EXPECT_EQ(box.RzComboBox69->currentIndex(), 5);
  EXPECT_EQ(box.RzEdit206->text().toStdString(), GeneralNumberText(FreqTable[200]));
  EXPECT_EQ(box.RzComboBox71->currentIndex(), 7);

  // Both filters as the model's types make them, for the model's cutoffs.
  const auto expectCrossoverFromModel = [&] {
    EqCurves expected;
    ComputeHpfResponse(expected, m, kHigh, m.HpfType[kHigh]);
    ComputeLpfResponse(expected, m, kHigh, m.LpfType[kHigh]);
    EXPECT_EQ(rig.app.eq.curves.HpfResponse[kHigh], expected.HpfResponse[kHigh]);
    EXPECT_EQ(rig.app.eq.curves.LpfResponse[kHigh], expected.LpfResponse[kHigh]);
  };
  const std::size_t before = sim.Received().size();
  TypeAndEnter(box.RzEdit205, QStringLiteral("500"));
  const int hpf = m.HpfFreqIndex[kHigh];
  ASSERT_NE(hpf, 60);
  expectCrossoverFromModel();
  // High crossover: Area 0, Record 1, with the group's types.
  const std::string crossover = wire::Frame(0, wire::kWrite, 0, 0, 1, wire::CrossoverRecord(hpf, 5, 200, 7));
  ASSERT_TRUE(WaitUntil([&] {
    const auto rx = sim.Received();
    return rx.size() > before && rx.back().hex == crossover;
  }, 15000));

  // Another client sets the low-pass type: the list may show the old one; the next cutoff change draws the new.
  ASSERT_EQ(rig.app.backend.SetCrossoverType(kHigh, Filter::LowPass, 2), VerbResult::Queued);
  TypeAndEnter(box.RzEdit206, QStringLiteral("8000"));
  ASSERT_NE(m.LpfFreqIndex[kHigh], 200);
  EqCurves stale;
  ComputeLpfResponse(stale, m, kHigh, 7);
  EXPECT_NE(rig.app.eq.curves.LpfResponse[kHigh], stale.LpfResponse[kHigh]) << "drawn with the list's type";
  expectCrossoverFromModel();
  const std::string next =
      wire::Frame(0, wire::kWrite, 0, 0, 1, wire::CrossoverRecord(hpf, 5, m.LpfFreqIndex[kHigh], 2));
  ASSERT_TRUE(WaitUntil([&] {
    const auto rx = sim.Received();
    return !rx.empty() && rx.back().hex == next;
  }, 15000));
}

}  // namespace
}  // namespace k7310::test
