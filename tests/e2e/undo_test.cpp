// Undo and redo in the window against the simulator: a marker drag is one step whose undo sends the band's frame with
// the values before the drag, the Edit menu names the step, a recall is undone by putting the unit's previous group
// back (read back equal), and a reconnect ends the history.
#include "tests/e2e/rig.h"
#include "tests/e2e/scripted_dialogs.h"
#include "tests/e2e/user_input.h"
#include "tests/support/wire_frames.h"

#include <QListWidget>
#include <QMouseEvent>

#include "app/edit_controller.h"
#include "eq/ui/eq_box.h"
#include "eq/ui/response_graph.h"
#include "presets/ui/groups_box.h"
#include "protocol/group_block.h"

namespace k7310::test {
namespace {

const QString kLoadQuestion =
    QStringLiteral("Loading a Preset will replace the active\r\nPreset.Do you want to proceed?");

struct Connected {
  Connected() : sim({"--ids", "1"}), rig({sim.paths.value(0)}) {
    rig.SkipStartupSweep();
    rig.ConnectAndPoll();
    rig.AwaitPolls(1);
  }
  std::vector<std::string> ReceivedSince(std::size_t from) const {
    std::vector<std::string> out;
    const auto lines = sim.Received();
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].hex != wire::StatusQuery(0)) out.push_back(lines[i].hex);
    return out;
  }
  Sim sim;
  Rig rig;
};

TEST(Undo, ADragIsUndoneInOneStepAndARecallByTheGroupBefore) {
  App();
  Connected c;
  Rig& rig = c.rig;
  TForm1& f = rig.form;
  DeviceBackend& backend = rig.app.backend;
  EXPECT_TRUE(f.EditMenu->isVisible());
  EXPECT_FALSE(f.UndoItem->isEnabled());
  EXPECT_EQ(f.UndoItem->text(), QStringLiteral("Undo"));
  EXPECT_EQ(f.UndoItem->shortcut(), QKeySequence(QKeySequence::Undo));

  // A drag of High's first marker through forty moves (the unit's bands all start on one spot: the lowest wins).
  f.GroupBox1->RzButton41->click();  // High EQ
  ResponseGraph* graph = f.RzGroupBox8->Image5;
  const ParameterModel start = backend.Model();
  const MarkerPoint marker = rig.app.eq.curves.BandMarker[0];
  std::size_t from = c.sim.Received().size();
  Mouse(graph, QEvent::MouseButtonPress, {marker.x, marker.y});
  ASSERT_TRUE(rig.app.eq.Dragging());
  for (int step = 1; step <= 40; ++step) {
    Mouse(graph, QEvent::MouseMove, {marker.x + 2 * step, marker.y - step});
    QCoreApplication::processEvents();
  }
  Mouse(graph, QEvent::MouseButtonRelease, {marker.x + 80, marker.y - 40});
  rig.AwaitPolls(2);
  const ParameterModel dragged = backend.Model();
  EXPECT_FALSE(c.ReceivedSince(from).empty());
  ASSERT_EQ(backend.EditHistory().Done().size(), 1u);
  EXPECT_TRUE(f.UndoItem->isEnabled());
  EXPECT_EQ(f.UndoItem->text(), QStringLiteral("Undo ") + rig.app.edit.Label(backend.EditHistory().NextUndo()));
  EXPECT_TRUE(f.UndoItem->text().startsWith(QStringLiteral("Undo High EQ band 1 ")));

  // Undone: one frame, the band as it was before the drag; the unit holds it.
  from = c.sim.Received().size();
  f.UndoItem->trigger();
  rig.AwaitPolls(2);
  EXPECT_EQ(c.ReceivedSince(from), std::vector<std::string>{wire::EqBandWrite(start, 0, 0)});
  EXPECT_EQ(backend.Model().EqFreqIndex[0], start.EqFreqIndex[0]);
  EXPECT_FALSE(f.UndoItem->isEnabled());
  EXPECT_TRUE(f.RedoItem->text().startsWith(QStringLiteral("Redo High EQ band 1 ")));
  // Redone: the frame of the drag's last place.
  from = c.sim.Received().size();
  f.RedoItem->trigger();
  rig.AwaitPolls(2);
  EXPECT_EQ(c.ReceivedSince(from), std::vector<std::string>{wire::EqBandWrite(dragged, 0, 0)});

  // A recall of group 3, then its undo: the group the unit held before goes back, and reads back equal.
  const std::string before = ModelBlockText({}, backend.Model());
  GroupsBox& g = *f.GroupBox2->RzGroupBox4;
  g.RzComboBox10->setCurrentIndex(2);
  rig.dialogs.ExpectWarning(QStringLiteral("Notice"), kLoadQuestion, true);
  g.RzButton9->click();
  ASSERT_TRUE(WaitUntil([&] { return !backend.Runner().Busy() && f.EditMenu->isEnabled(); }, 30000));
  ASSERT_NE(ModelBlockText({}, backend.Model()), before);
  EXPECT_EQ(f.UndoItem->text(), QStringLiteral("Undo Recall group Usr2"));
  // The menu follows the working controls: off while a long action runs.
  f.UndoItem->trigger();
  EXPECT_TRUE(backend.Runner().Busy());
  EXPECT_FALSE(f.EditMenu->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return !backend.Runner().Busy() && f.EditMenu->isEnabled(); }, 30000));
  EXPECT_EQ(ModelBlockText({}, backend.Model()), before);
  ParameterModel held;
  ASSERT_TRUE(DecodeBlock(c.sim.ActiveBlock(1), held));
  EXPECT_EQ(ModelBlockText({}, held), before);
  EXPECT_TRUE(f.RedoItem->text().startsWith(QStringLiteral("Redo Recall group Usr2")));

  // The history list: row 0 is before the first step; activating it undoes the drag too.
  f.HistoryItem->trigger();
  QListWidget* list = rig.app.edit.HistoryStepList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->currentRow(), 1);
  emit list->itemActivated(list->item(0));
  EXPECT_EQ(backend.EditHistory().Done().size(), 0u);
  EXPECT_EQ(backend.Model().EqFreqIndex[0], start.EqFreqIndex[0]);
  rig.app.edit.HistoryDialog()->close();

  // A reconnect ends the history: nothing of it is applied to the unit of the next link.
  rig.ClickConnect();  // disconnect
  ASSERT_FALSE(backend.LinkOpen());
  EXPECT_FALSE(backend.EditHistory().CanRedo());
  EXPECT_EQ(backend.EditHistory().EndReason(), HistoryEnd::LinkClosed);
  rig.AwaitConnectButton();
  rig.ConnectAndPoll();
  EXPECT_FALSE(f.UndoItem->isEnabled());
  EXPECT_FALSE(f.RedoItem->isEnabled());
  EXPECT_EQ(f.RedoItem->text(), QStringLiteral("Redo"));
}

}  // namespace
}  // namespace k7310::test
