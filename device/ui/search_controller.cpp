/*
 * Wires the search buttons and hidden menu actions to two DeviceSearch operations that share one
 * SearchHits: the start-up sweep, armed by Start, and the full search, started on demand. Both
 * feed the one progress bar. When either finishes, its handler lists the hits in the result box,
 * shows or re-enables the window's regions and hides the progress box. Button2 sends Cancel to
 * both.
 */
#include "device/ui/search_controller.h"

#include "kit/busy_line.h"
#include "kit/panel_frame.h"
#include "kit/regions.h"
#include "kit/ui_text.h"
#include "device/ui/search_boxes.h"
#include "backend/device_backend.h"
#include "texts/texts.h"

namespace k7310 {

SearchController::SearchController(DeviceBackend& backend, const SearchControls& controls, const Regions& regions,
                                   PanelFrame& panels, BusyLine& busy, std::function<void()> showWarning,
                                   QObject* parent)
    : QObject(parent),
      startup(backend, hits, this),
      full(backend, hits, DeviceSearch::FullSearch(), this),
      backend_(backend),
      c_(controls),
      regions_(regions),
      panels_(panels),
      busy_(busy),
      showWarning_(std::move(showWarning)) {
  connect(c_.Button8, &QPushButton::clicked, this, [this] { ID1Click(); });
  connect(c_.ID1, &QAction::triggered, this, [this] { ID1Click(); });
  connect(c_.Button9, &QPushButton::clicked, this, [this] { N14Click(); });
  connect(c_.N14, &QAction::triggered, this, [this] { N14Click(); });
  connect(c_.RzGroupBox3->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  for (DeviceSearch* op : {static_cast<DeviceSearch*>(&startup), &full})
    connect(op, &Operation::Progress, this, [this](int p) { c_.RzGroupBox3->RzProgressBar2->setValue(p); });
  connect(&startup, &Operation::Finished, this, [this] { StartupDone(); });
  connect(&full, &Operation::Finished, this, [this] { FullDone(); });
}

void SearchController::Start() {
  // The sweep gets a check to run later, not today's answer. StartupDone treats a skipped sweep by
  // showing the regions at once.
  startup.Arm([this] { return backend_.UsbInUse(); });
}

void SearchController::Button2Click() {
  startup.Cancel();
  full.Cancel();
}

void SearchController::ListResults(int lastRowCol) {
  const UiTexts& t = Texts();
  SearchResultBox& box = *c_.RzGroupBox2;
  box.RzLabel6->setText(Ui(t.SearchResultNone));
  box.Memo1->clear();
  box.Memo1->hide();
  // The same bound serves rows and columns. 10 lists ports 0..10 with device IDs 1..11; 255 lists
  // the whole matrix.
  const auto entries = ListSearchResults(hits, lastRowCol, lastRowCol);
  // With no hits, the box keeps the "none" label and an empty, hidden memo.
  if (entries.empty()) return;
  const auto lines = SearchMemoLines(
      entries, [this](int port) { return backend_.Ports().PathOf(port).toStdString(); },
      {t.SearchEntryPort, t.SearchEntryDevice, t.SearchEntryEnd});
  QStringList text;
  for (const std::string& line : lines) text << Ui(line);
  box.RzLabel6->setText(Ui(t.SearchResultFound));
  box.Memo1->setPlainText(text.join(QLatin1Char('\n')));
  box.Memo1->show();
}

void SearchController::ShowWithoutSearch(bool withStrip) {
  // No panel opens unasked: the EQ box (and the empty box that went with it) stays closed, and no channel is chosen
  // that it could show.
  if (withStrip) regions_.GroupBox1->show();
  for (QWidget* w : {regions_.GroupBox2, regions_.GroupBox3}) w->show();
  regions_.N112->setVisible(true);
  regions_.N6->setVisible(true);
  c_.RzGroupBox3->RzProgressBar2->setValue(0);
  c_.RzGroupBox3->hide();
}

void SearchController::StartupDone() {
  if (startup.Skipped()) {
    // A skipped sweep still shows the strip, unlike a full search refused for USB.
    ShowWithoutSearch(true);
    return;
  }
  ListResults(kStartupListLast);
  regions_.ShowMain();
  c_.RzGroupBox3->hide();
  panels_.ShowSearchResult();
}

void SearchController::ID1Click() {
  if (backend_.UsbInUse()) {
    ShowWithoutSearch(false);
    return;
  }
  // A full search runs only with the link closed; otherwise the user gets the warning and nothing
  // starts.
  if (backend_.LinkOpen()) {
    showWarning_();
    return;
  }
  // A search already running holds the runner too.
  if (busy_.Refuses()) return;
  panels_.KeepEqBox = false;
  panels_.ClosePanel();
  regions_.EnableWorkingControls(false);
  // The box is enabled again straight after the blanket disable, so it alone stays usable while
  // the search runs.
  regions_.RzGroupBox4->setEnabled(true);
  c_.RzGroupBox3->RzProgressBar2->setValue(0);
  c_.RzGroupBox3->show();
  c_.RzGroupBox3->raise();
  full.Start();
}

void SearchController::FullDone() {
  // Unlike the sweep's corner, the full search lists every port and device index.
  ListResults(kFullListLast);
  regions_.EnableWorkingControls(true);
  c_.RzGroupBox3->hide();
  // Resetting here lets the next search show its bar starting from 0.
  c_.RzGroupBox3->RzProgressBar2->setValue(0);
  panels_.ShowSearchResult();
}

void SearchController::N14Click() { panels_.ShowSearchResult(); }

}  // namespace k7310
