// The full device search, and its cancel.
#include "tests/e2e/rig.h"

#include <QElapsedTimer>

#include <iostream>

#include "protocol/catalogue.h"
#include "tests/support/wire_frames.h"

namespace k7310::test {
namespace {

TEST(FullSearch, FindsTheUnitsAndCancelStopsIt) {
  App();
  Sim sim({"--ids", "1,3"});
  const QString port = sim.paths.value(0);
  Rig rig({port});
  rig.SkipStartupSweep();
  const std::size_t before = sim.Received().size();

  // The program's own sends, timed where they leave, and the index each answer was credited to.
  QElapsedTimer clock;
  clock.start();
  std::vector<std::pair<int, qint64>> probes;
  std::vector<int> credited;
  std::vector<int> lastProbeLeft;  // the index of the probe that had left last when each answer was handled
  QObject::connect(&rig.app.backend, &DeviceBackend::Sent,
                   [&](const Bytes& f) { probes.push_back({f[3], clock.elapsed()}); });
  QObject::connect(&rig.app.backend, &DeviceBackend::StatusReceived, [&] {
    if (!rig.app.search.full.Running()) return;
    credited.push_back(rig.app.search.full.ProbedIndex());
    lastProbeLeft.push_back(probes.empty() ? -1 : probes.back().first);
  });

  // The search runs on after the click, with the window free; cancel once index 5 has been probed.
  rig.form.GroupBox3->Button8->click();
  EXPECT_TRUE(rig.app.search.full.Running());
  EXPECT_TRUE(rig.form.RzGroupBox3->isVisible());
  EXPECT_FALSE(rig.form.GroupBox1->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return rig.app.search.full.ProbedIndex() >= 5; }, 15000));
  rig.form.RzGroupBox3->Button2->click();
  ASSERT_TRUE(WaitUntil([&] { return !rig.app.search.full.Running(); }, 15000));

  EXPECT_FALSE(rig.form.RzGroupBox3->isVisible());
  EXPECT_TRUE(rig.form.GroupBox1->isEnabled());
  EXPECT_TRUE(rig.form.RzGroupBox2->isVisible());
  EXPECT_EQ(rig.form.Panels.PanelKind, Panel::kSearchResult);
  EXPECT_FALSE(rig.app.backend.Session().LinkOpen);

  // Probes 0, 1, 2, ... at least 100 ms apart; the cancel stops the search after the probe already due.
  ASSERT_GE(probes.size(), 6u);
  ASSERT_LE(probes.size(), 8u);
  for (std::size_t j = 0; j < probes.size(); ++j) {
    EXPECT_EQ(probes[j].first, static_cast<int>(j));
    if (j > 0) {
      EXPECT_GE(probes[j].second - probes[j - 1].second, 99) << j;
    }
  }
  // The simulator took those, in order, and nothing after the end. The close that ends a cancelled search follows
  // the last probe at once and purges the port, so that probe may never reach the line.
  WaitUntil([&] { return sim.Received().size() >= before + probes.size(); }, 500);
  auto rx = sim.Received();
  rx.erase(rx.begin(), rx.begin() + static_cast<std::ptrdiff_t>(before));
  ASSERT_GE(rx.size() + 1, probes.size());
  ASSERT_LE(rx.size(), probes.size());
  for (std::size_t j = 0; j < rx.size(); ++j) EXPECT_EQ(rx[j].hex, wire::StatusQuery(static_cast<int>(j)));
  // The port is closed: nothing more can reach the line.
  EXPECT_FALSE(rig.app.backend.LinkOpen());

  // Units 1 and 3 answered the search, by the simulator's own log.
  std::vector<std::string> answers;
  std::size_t taken = 0;
  for (const WireLine& l : sim.Wire()) {
    taken += l.dir == "RX";
    if (l.dir == "TX" && taken > before) answers.push_back(l.hex.substr(0, 12));
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"A5A5A5005200", "A5A5A5025200"}));
  // An answer counts for the probe sent last: its own when it is handled within the 100 ms before the next probe
  // leaves, as it is unless the machine is swamped. The listing then names exactly the IDs the simulator was started
  // with. When an answer came late, the search credits the next probe, and the listing must show that credit (the
  // order of sends and answers decides it, never the search's own record).
  EXPECT_EQ(credited, lastProbeLeft);
  ASSERT_EQ(lastProbeLeft.size(), 2u);
  if (lastProbeLeft == std::vector<int>{0, 2}) {
    EXPECT_EQ(rig.form.RzGroupBox2->Memo1->toPlainText(),
              QStringLiteral("COM%1--Device ID1 , COM%1--Device ID3 , ").arg(port));
  } else {
    std::cerr << "an answer was handled after the next probe had left (a loaded machine): credited to "
              << lastProbeLeft[0] << " and " << lastProbeLeft[1] << "\n";
    QString listing;
    for (int index : lastProbeLeft) listing += QStringLiteral("COM%1--Device ID%2 , ").arg(port).arg(index + 1);
    EXPECT_EQ(rig.form.RzGroupBox2->Memo1->toPlainText(), listing);
  }
}

TEST(FullSearch, RefusedWhileLinked) {
  App();
  Sim sim({"--ids", "1"});
  Rig rig({sim.paths.value(0)});
  rig.SkipStartupSweep();
  rig.ConnectAndPoll();
  rig.form.GroupBox3->Button8->click();
  EXPECT_TRUE(rig.warning.isVisible());
  EXPECT_TRUE(rig.app.backend.Session().LinkOpen);
}

}  // namespace
}  // namespace k7310::test
