// The marker drag's rules, in the real window without a unit: which marker a press picks, the drag's bounds, the
// row-to-gain mapping, that a drag without a link changes the model and the graph but queues nothing, and what one
// move repaints.
#include "tests/e2e/rig.h"
#include "tests/e2e/user_input.h"

#include <map>
#include <vector>
#include <QAbstractButton>
#include <QMouseEvent>
#include <QScreen>

#include "eq/scales.h"
#include "eq/ui/response_graph.h"

namespace k7310::test {
namespace {


class Drag : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    rig = std::make_unique<Rig>(QStringList{}, false);
    rig->form.GroupBox1->show();
    rig->form.GroupBox1->RzButton41->click();  // High EQ
    graph = rig->form.RzGroupBox8->Image5;
  }
  EqController& Eq() { return rig->app.eq; }
  std::unique_ptr<Rig> rig;
  ResponseGraph* graph = nullptr;
};

TEST_F(Drag, APressPicksWithinSevenPixelsAndTheLowestBandWins) {
  // Start markers of High: columns 101, 177, 236, 294, 371, 429 on row 86.
  const struct {
    QPoint at;
    int picked;  // -1: none
  } cases[] = {{{101 + 7, 86 + 7}, 0}, {{101 - 7, 86 - 7}, 0}, {{101 + 8, 86}, -1}, {{101, 86 - 8}, -1},
               {{177, 86}, 1},         {{429 + 7, 86}, 5},     {{600, 86}, -1}};
  for (const auto& c : cases) {
    Eq().SelectedBand = -1;
    Mouse(graph, QEvent::MouseButtonPress, c.at);
    EXPECT_EQ(Eq().Dragging(), c.picked >= 0) << c.at.x() << "," << c.at.y();
    if (c.picked >= 0) {
      EXPECT_EQ(Eq().SelectedBand, c.picked) << c.at.x() << "," << c.at.y();
    }
    Mouse(graph, QEvent::MouseButtonRelease, c.at);
  }
  // Two markers on one spot: the lower band number is taken.
  Eq().curves.BandMarker[3] = Eq().curves.BandMarker[4] = {300, 100};
  Mouse(graph, QEvent::MouseButtonPress, {300, 100});
  EXPECT_EQ(Eq().SelectedBand, 3);
  Mouse(graph, QEvent::MouseButtonRelease, {300, 100});
}

TEST_F(Drag, BoundsKeepEachCoordinateOnItsOwnAndRow86GivesIndex121) {
  const ParameterModel& m = rig->app.backend.Session().model;
  Mouse(graph, QEvent::MouseButtonPress, {177, 86});
  ASSERT_TRUE(Eq().Dragging());
  const int freqBefore = GraphXToFreqIndex(Eq().curves.BandMarker[1].x);
  Mouse(graph, QEvent::MouseMove, {50, 86});  // left of 97: the column stays, the row follows
  EXPECT_EQ(m.EqFreqIndex[1], freqBefore);
  EXPECT_EQ(m.EqPeakGainIndex[1], 121);  // row 86 is +0.2 dB
  EXPECT_EQ(Eq().curves.BandMarker[1].y, 85);  // redrawn on the row of +0.2 dB
  // A pointer held still beyond the bounds moves the band no further, however often it moves.
  Mouse(graph, QEvent::MouseButtonRelease, {50, 86});
  // A pointer held still beyond a bound: the first move may round the marker's row to its gain, later moves change
  // nothing (whatever gain the band had, e.g. one typed in, whose row reads back as another gain).
  DeviceBackend& backend = rig->app.backend;
  std::vector<int> drifting;
  for (int gain = 0; gain <= 180; ++gain) {
    backend.SetEqGain(1, gain);
    const MarkerPoint marker = Eq().curves.BandMarker[1];
    Mouse(graph, QEvent::MouseButtonPress, {marker.x, marker.y});
    Mouse(graph, QEvent::MouseMove, {marker.x, gain < 90 ? 220 : 20});
    const int first = m.EqPeakGainIndex[1], freq = m.EqFreqIndex[1];
    for (int i = 0; i < 10; ++i) Mouse(graph, QEvent::MouseMove, {marker.x, gain < 90 ? 220 : 20});
    if (m.EqPeakGainIndex[1] != first || m.EqFreqIndex[1] != freq) drifting.push_back(gain);
    Mouse(graph, QEvent::MouseButtonRelease, {marker.x, gain < 90 ? 220 : 20});
  }
  EXPECT_EQ(drifting, std::vector<int>{});
  Mouse(graph, QEvent::MouseButtonPress, {Eq().curves.BandMarker[1].x, Eq().curves.BandMarker[1].y});
  Mouse(graph, QEvent::MouseMove, {97, 32});
  EXPECT_EQ(m.EqFreqIndex[1], 0);      // 19.7 Hz
  EXPECT_EQ(m.EqPeakGainIndex[1], 180);  // +12.0 dB
  Mouse(graph, QEvent::MouseMove, {689, 198});
  EXPECT_EQ(m.EqFreqIndex[1], 243);  // 21900 Hz
  EXPECT_EQ(m.EqPeakGainIndex[1], 0);  // -24.0 dB
  Mouse(graph, QEvent::MouseMove, {700, 220});  // beyond both bounds: nothing moves
  EXPECT_EQ(m.EqFreqIndex[1], 243);
  EXPECT_EQ(m.EqPeakGainIndex[1], 0);
  Mouse(graph, QEvent::MouseButtonRelease, {700, 220});
  Mouse(graph, QEvent::MouseMove, {300, 100});  // no drag after the release
  EXPECT_EQ(m.EqFreqIndex[1], 243);
  // Without a link nothing is queued, but the graph shows the band.
  EXPECT_FALSE(rig->app.backend.Session().commandSlots.AnyPending());
}

// Counts the paint events of every widget for as long as it lives.
class PaintCount : public QObject {
 public:
  PaintCount() { QApplication::instance()->installEventFilter(this); }
  std::map<QObject*, int> paints;
  int Of(QObject* o) const {
    const auto it = paints.find(o);
    return it == paints.end() ? 0 : it->second;
  }
  int Buttons() const {
    int n = 0;
    for (const auto& [o, count] : paints)
      if (qobject_cast<QAbstractButton*>(o)) n += count;
    return n;
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints[o];
    return false;
  }
};

// Each move repaints the graph once, whatever else follows the band (its row's edits), and no button; moves queued
// before the window paints share one repaint.
TEST_F(Drag, AMoveRepaintsTheGraphOnceAndNoButton) {
  ASSERT_TRUE(graph->isVisible());
  Mouse(graph, QEvent::MouseButtonPress, {177, 86});
  ASSERT_TRUE(Eq().Dragging());
  const ParameterModel& m = rig->app.backend.Session().model;
  {
    // The window's first paint (the panel just opened) comes before the count starts.
    PaintCount first;
    ASSERT_TRUE(WaitUntil([&] { return first.Of(graph) > 0; }, 15000));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  const struct {
    QPoint at;
    int freq, gain;  // the band's indices after the move
  } moves[] = {{{250, 60}, GraphXToFreqIndex(250), GraphYToGainIndex(60)},
               {{400, 150}, GraphXToFreqIndex(400), GraphYToGainIndex(150)},
               {{401, 150}, GraphXToFreqIndex(401), GraphYToGainIndex(150)},
               {{120, 190}, GraphXToFreqIndex(120), GraphYToGainIndex(190)}};
  for (const auto& move : moves) {
    PaintCount count;
    Mouse(graph, QEvent::MouseMove, move.at);
    EXPECT_EQ(m.EqFreqIndex[1], move.freq);
    EXPECT_EQ(m.EqPeakGainIndex[1], move.gain);
    EXPECT_TRUE(WaitUntil([&] { return count.Of(graph) > 0; }, 15000)) << "the graph was not repainted";
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(count.Of(graph), 1) << move.at.x() << "," << move.at.y();
    EXPECT_EQ(count.Buttons(), 0) << move.at.x() << "," << move.at.y();
  }
  PaintCount count;
  for (int i = 0; i < 5; ++i) Mouse(graph, QEvent::MouseMove, {300 + 20 * i, 70 + 20 * i});
  EXPECT_TRUE(WaitUntil([&] { return count.Of(graph) > 0; }, 15000)) << "the graph was not repainted";
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_EQ(count.Of(graph), 1);
  EXPECT_EQ(count.Buttons(), 0);
  Mouse(graph, QEvent::MouseButtonRelease, {380, 150});
  // The repaints of the changed parts add up to the whole: the window shows the graph's canvas.
  const QPoint at = graph->mapTo(graph->window(), QPoint(0, 0));
  const QImage shown = graph->screen()
                           ->grabWindow(graph->window()->winId(), at.x(), at.y(), graph->width(), graph->height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, graph->Canvas());
}

}  // namespace
}  // namespace k7310::test
