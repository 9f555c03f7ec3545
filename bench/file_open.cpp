// bench_file_open: how long a group file takes to open and draw in the window with no unit, beside the window's own
// first paint in the same process. The window is built whole and shown (its first paint timed from the start of its
// construction to the first paint of the main window); then a one-group file is opened through the window's
// document controller (read, checked, applied to the model, every panel redrawn) and the whole window painted at
// once (QWidget::repaint), the EQ box open on the High output so that its response graph is drawn too. Two files
// that differ in every EQ band are opened in turn so that each open changes what shows. The median and the fastest
// of the runs are the figures.
//
//   bench_file_open [--runs N]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/controller_app.h"
#include "app/form1.h"
#include "bench/no_dialogs.h"
#include "app/form_disconnected.h"
#include "kit/dialogs.h"
#include "presets/group_file.h"
#include "protocol/group_block.h"
#include "tests/unit/protocol_fixtures.h"

namespace k7310 {
namespace {

using bench::NoDialogs;

// Counts the main window's paints.
class PaintWatch : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

// A whole block whose EQ bands all sit at `freq` with gain index `gain`.
std::string Block(int freq, int gain) {
  std::string b = test::NeutralBlockText();
  for (int k = 0; k < kBandCount; ++k) {
    const int record = k < 18 ? 9 * (k / 6) + 3 + k % 6 : 29 + (k - 18);
    const std::size_t at = BlockRecordOffset(record);
    test::PutByte(b, at, freq + 10 * (k % 6));
    test::PutByte(b, at + 2, gain);
  }
  test::PutByte(b, 330, BlockChecksum(b));
  return b;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int Run(int runs) {
  QTemporaryDir dir;
  const QString files[2] = {dir.filePath(QStringLiteral("a.grp")), dir.filePath(QStringLiteral("b.grp"))};
  const std::string texts[2] = {GroupFileText(std::vector<std::string>{Block(40, 150)}),
                                GroupFileText(std::vector<std::string>{Block(90, 80)})};
  for (int i = 0; i < 2; ++i) {
    QFile f(files[i]);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(texts[i].data(), static_cast<qint64>(texts[i].size()));
  }

  QElapsedTimer clock;
  clock.start();
  NoDialogs dialogs;
  TForm1 form(dialogs);
  TForm_Disconnected warning(&form);
  warning.hide();
  ControllerApp app(form, warning, dialogs, {});
  app.backend.SetPortSource([] { return QStringList{}; });  // no port of this machine is ever listed
  PaintWatch watch;
  form.installEventFilter(&watch);
  form.show();
  while (watch.paints == 0 && clock.elapsed() < 10000) QApplication::processEvents();
  const double firstPaintMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

  // The first open shows the panels; the High EQ box stays open for the rest.
  if (!app.document.OpenFile(files[0], -1)) return 1;
  form.GroupBox1->RzButton41->click();
  QApplication::processEvents();
  std::vector<double> openMs, openDrawMs;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    if (!app.document.OpenFile(files[(i + 1) % 2], -1)) return 1;
    const double open = static_cast<double>(t.nsecsElapsed()) / 1e6;
    form.repaint();
    QApplication::processEvents();
    openDrawMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    openMs.push_back(open);
  }
  std::printf("window built, shown and first painted: %.1f ms (in this process, from its construction)\n",
              firstPaintMs);
  std::printf("a group file opened (read, checked, applied, panels redrawn): median %.2f ms, fastest %.2f ms\n",
              Median(openMs), *std::min_element(openMs.begin(), openMs.end()));
  std::printf("opened and the whole window painted (High EQ box open): median %.2f ms, fastest %.2f ms (%d runs)\n",
              Median(openDrawMs), *std::min_element(openDrawMs.begin(), openDrawMs.end()), runs);
  std::printf("open and draw / first paint: %.2f\n", Median(openDrawMs) / firstPaintMs);
  return 0;
}

}  // namespace
}  // namespace k7310

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int runs = 50;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  return k7310::Run(runs);
}
