// A long-action control clicked while another long action holds the link (here the one-group save that waits up to
// 10 s for its block): the runner refuses it, and the window says so in the status bar instead of ending without a
// word. It asks no question, opens no dialog and sends nothing; the line goes when the running action ends.
#include "tests/e2e/rig.h"

#include <QKeyEvent>

#include <functional>

#include "kit/ui_text.h"
#include "presets/ui/groups_box.h"
#include "texts/texts.h"

namespace k7310::test {
namespace {

constexpr int kLimitMs = 20000;

TEST(Busy, EveryLongActionClickedMeanwhileSaysWhyItDidNothing) {
  App();
  Sim sim({"--ids", "1"});
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  rig.ConnectAndPoll();
  rig.AwaitPolls(1);
  TForm1& f = rig.form;
  GroupsBox& groups = *f.GroupBox2->RzGroupBox4;
  const OperationRunner& runner = rig.app.backend.Runner();
  f.GroupBox1->RzButton41->click();  // the High EQ panel, for its "0 dB"
  ASSERT_TRUE(f.RzGroupBox8->isVisible());

  // The unit goes quiet: the save's query goes out and no block comes back. The window is free again meanwhile.
  sim.Command(QStringLiteral("silent 1"));
  f.GroupBox3->Button6->click();
  ASSERT_TRUE(runner.Busy());
  ASSERT_TRUE(WaitUntil([&] { return f.GroupBox3->isEnabled() && !f.RzGroupBox1->isVisible(); }, kLimitMs));
  const Operation* save = runner.Current();
  ASSERT_NE(save, nullptr);
  const std::size_t sent = sim.Received().size();

  const QString line = Ui(Texts().LinkBusy);
  const struct {
    const char* name;
    std::function<void()> click;
  } clicks[] = {
      {"Load", [&] { groups.RzButton9->click(); }},
      {"Save", [&] { groups.RzButton10->click(); }},
      {"Enter in the name",
       [&] {
         QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
         QApplication::sendEvent(groups.RzEdit1, &enter);
       }},
      {"save one group to PC", [&] { f.GroupBox3->Button6->click(); }},
      {"load one group to DV", [&] { f.GroupBox3->Button7->click(); }},
      {"save all groups to PC", [&] { f.GroupBox3->Button4->click(); }},
      {"load all groups to DV", [&] { f.GroupBox3->Button5->click(); }},
      {"the new device ID", [&] { f.GroupBox2->Button1->click(); }},
      {"0 dB", [&] { f.RzGroupBox8->RzButton97->click(); }},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.name);
    f.StatusBar1->clearMessage();
    c.click();
    EXPECT_EQ(f.StatusBar1->currentMessage(), line);
    EXPECT_TRUE(rig.dialogs.Shown().empty()) << rig.dialogs.Shown().back().toStdString();
    EXPECT_EQ(runner.Current(), save);
    EXPECT_FALSE(f.RzGroupBox1->isVisible());
    EXPECT_TRUE(f.GroupBox1->isEnabled() && f.GroupBox2->isEnabled() && f.GroupBox3->isEnabled());
  }
  EXPECT_EQ(sim.Received().size(), sent) << "a refused action sent a frame";

  // The save ends (here with the link): the line goes and the status panel shows again.
  rig.AwaitConnectButton();
  rig.ClickConnect();
  ASSERT_FALSE(runner.Busy());
  EXPECT_TRUE(f.StatusBar1->currentMessage().isEmpty());
  EXPECT_TRUE(f.StatusPanel0->isVisible());
}

}  // namespace
}  // namespace k7310::test
