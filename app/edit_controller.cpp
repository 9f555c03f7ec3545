/*
 * Builds the edit-history words from the edition's texts and drives the Edit menu and the history
 * dialog. The constructor wires the menu items to the click handlers and the backend's history
 * signals to Refresh and the status panel. Refresh runs on every history change: it relabels and
 * enables Undo and Redo, and it refills the list if the dialog is open. Go is the single path to
 * the backend's Undo and Redo. When a non-field step is queued behind a busy runner, Go turns the
 * working controls off, and OperationEnded turns them back on through waiting_.
 */
#include "app/edit_controller.h"

#include <QDialog>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/form1.h"
#include "backend/device_backend.h"
#include "kit/ui_text.h"
#include "texts/texts.h"

namespace k7310 {
namespace {

// Only spaces are removed, and an all-space string gives an empty one: "  Main " becomes "Main".
std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

template <std::size_t N>
std::vector<std::string> List(const std::array<std::string, N>& a) {
  return {a.begin(), a.end()};
}

}  // namespace

HistoryWords WindowHistoryWords() {
  const UiTexts& t = Texts();
  HistoryWords w;
  w.channels = {Trimmed(t.RzLabel1), Trimmed(t.RzLabel24), Trimmed(t.RzLabel25), Trimmed(t.RzLabel13)};
  const auto& h = t.HistoryWords;
  // The pointers must follow the order of the HistoryWords texts; the static_assert checks only
  // their count, not their order.
  std::string* fields[] = {&w.gain,     &w.mute,      &w.on,      &w.off,     &w.polarity,   &w.normal,
                           &w.inverted, &w.delay,     &w.volume,  &w.recoup,  &w.threshold,  &w.attack,
                           &w.release,  &w.limiter,   &w.eq,      &w.frequency, &w.q,        &w.type,
                           &w.hpf,      &w.lpf,       &w.btl,     &w.temperature, &w.recall, &w.upload,
                           &w.initialData, &w.zeroDb, &w.store};
  static_assert(std::size(fields) == std::tuple_size_v<std::decay_t<decltype(h)>>);
  for (std::size_t i = 0; i < h.size(); ++i) *fields[i] = h[i];
  w.thresholds = List(t.Thresholds);
  w.attacks = List(t.Attacks);
  w.releases = List(t.Releases);
  w.eqTypes = List(t.EqTypes);
  w.filterTypes = List(t.CrossoverTypes);
  w.btlModes = List(t.BtlButtons);
  w.tempThresholds = List(t.TempThresholds);
  for (const std::string& g : t.GroupPrefixes) {
    std::string name = g;
    // A trailing colon is dropped from each group prefix, so "Usr:" becomes "Usr".
    if (!name.empty() && name.back() == ':') name.pop_back();
    w.groups.push_back(name);
  }
  return w;
}

EditController::EditController(TForm1& form, DeviceBackend& backend, QObject* parent)
    : QObject(parent), form_(form), backend_(backend), words_(WindowHistoryWords()) {
  connect(form_.UndoItem, &QAction::triggered, this, [this] { UndoItemClick(); });
  connect(form_.RedoItem, &QAction::triggered, this, [this] { RedoItemClick(); });
  connect(form_.HistoryItem, &QAction::triggered, this, [this] { HistoryItemClick(); });
  connect(&backend_, &DeviceBackend::HistoryChanged, this, [this] { Refresh(); });
  const UiTexts& t = Texts();
  connect(&backend_, &DeviceBackend::HistoryEnded, this, [this, &t](HistoryEnd why) {
    // End reason 1 takes text 0; a reason of 0 or one beyond the table leaves the status panel
    // unchanged.
    const int i = static_cast<int>(why) - 1;
    if (i >= 0 && i < static_cast<int>(t.HistoryEnds.size()))
      form_.StatusPanel0->setText(Ui(t.HistoryEnds[static_cast<std::size_t>(i)]));
  });
  connect(&backend_, &DeviceBackend::HistoryReplayFailed, this,
          [this, &t](bool undo, const QString& label, const QString& why) {
            form_.StatusPanel0->setText(Ui(undo ? t.UndoFailed : t.RedoFailed).arg(label, why));
          });
  connect(&backend_.Runner(), &OperationRunner::OperationEnded, this, [this] {
    // Only an operation that Go chose to wait for re-enables the controls; the end of any other
    // operation does nothing here.
    if (!waiting_) return;
    waiting_ = false;
    form_.regions.EnableWorkingControls(true);
  });
  Refresh();
}

VerbResult EditController::Go(bool undo) {
  const History& h = backend_.EditHistory();
  // The kind is read before the verb runs, because afterwards NextUndo or NextRedo refers to a
  // different step.
  const bool block = undo ? h.CanUndo() && h.NextUndo().kind != HistoryStep::Kind::Fields
                          : h.CanRedo() && h.NextRedo().kind != HistoryStep::Kind::Fields;
  const VerbResult r = undo ? backend_.Undo() : backend_.Redo();
  // The controls go off only when the verb is queued behind a busy runner; a step that ran at once
  // needs no wait.
  if (block && r == VerbResult::Queued && backend_.Runner().Busy()) {
    waiting_ = true;
    form_.regions.EnableWorkingControls(false);
  }
  return r;
}

QString EditController::Label(const HistoryStep& step) const { return Ui(StepLabel(step, words_)); }

void EditController::Refresh() {
  const UiTexts& t = Texts();
  const History& h = backend_.EditHistory();
  form_.UndoItem->setText(h.CanUndo() ? Ui(t.UndoItem) + QLatin1Char(' ') + Label(h.NextUndo()) : Ui(t.UndoItem));
  form_.RedoItem->setText(h.CanRedo() ? Ui(t.RedoItem) + QLatin1Char(' ') + Label(h.NextRedo()) : Ui(t.RedoItem));
  form_.UndoItem->setEnabled(h.CanUndo());
  form_.RedoItem->setEnabled(h.CanRedo());
  if (dialog_ && dialog_->isVisible()) FillList();
}

void EditController::UndoItemClick() {
  // The shortcut reaches the item while the menu is disabled (a long action runs): nothing then.
  if (!form_.EditMenu->isEnabled()) return;
  Go(true);
}

void EditController::RedoItemClick() {
  if (!form_.EditMenu->isEnabled()) return;
  Go(false);
}

void EditController::HistoryItemClick() {
  // The dialog and its list are made once, as children of the form; later clicks only refill and
  // raise them.
  if (!dialog_) {
    dialog_ = new QDialog(&form_);
    dialog_->setObjectName(QStringLiteral("HistoryDialog"));
    dialog_->setWindowTitle(Ui(Texts().HistoryTitle));
    list_ = new QListWidget(dialog_);
    list_->setObjectName(QStringLiteral("HistoryStepList"));
    auto* layout = new QVBoxLayout(dialog_);
    layout->addWidget(list_);
    dialog_->resize(360, 420);
    // A row number equals the count of done steps to reach, which is what JumpTo takes.
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { JumpTo(list_->row(item)); });
  }
  FillList();
  dialog_->show();
  dialog_->raise();
}

void EditController::FillList() {
  // Row 0 is the start; row n is after the n-th step. The steps undone follow in grey; the current row is selected.
  const History& h = backend_.EditHistory();
  list_->clear();
  list_->addItem(QStringLiteral("—"));
  for (const HistoryStep& s : h.Done()) list_->addItem(Label(s));
  // The undone steps are walked from their end, so that the rows continue in step order after the
  // done ones.
  for (auto it = h.UndoneSteps().rbegin(); it != h.UndoneSteps().rend(); ++it) {
    auto* item = new QListWidgetItem(Label(*it), list_);
    item->setForeground(form_.palette().color(QPalette::Disabled, QPalette::Text));
  }
  // With 3 steps done, row 3 is selected, and the rows after it are grey.
  list_->setCurrentRow(static_cast<int>(h.Done().size()));
}

void EditController::JumpTo(int done) {
  if (!form_.EditMenu->isEnabled()) return;
  const History& h = backend_.EditHistory();
  // Each pass moves one step toward the target: with 5 done and a target of 2, up to three undos
  // run.
  while (true) {
    const int now = static_cast<int>(h.Done().size());
    if (now == done) break;
    const bool undo = now > done;
    const bool block = (undo ? h.NextUndo() : h.NextRedo()).kind == HistoryStep::Kind::ActiveBlock;
    const VerbResult r = Go(undo);
    // The loop stops when a verb is refused, so that it cannot spin, and also after an
    // active-block step has been issued, since that step runs as a long action.
    if (!Accepted(r) || block) break;
  }
  // The list is refilled so that it shows where the jump stopped, even when it ended early.
  if (dialog_ && dialog_->isVisible()) FillList();
}

}  // namespace k7310
