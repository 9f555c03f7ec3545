/*
 * Connects the window's file actions to a GroupDocument, so that a group file can be opened,
 * edited with the normal panels, saved and sent. The document is shown by applying its block to
 * the backend; from then on, ModelChanged writes every model change back into the block. That
 * write-back happens only while Showing holds: a document exists, it has been applied, and the
 * backend is disconnected. Any other connection state clears applied_, so the unit's data never
 * reaches the file, and a disconnect re-applies the file. Opening another file and closing the
 * document or window first go through MayLoseChanges.
 */
#include "presets/ui/group_document_controller.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QStatusBar>
#include <QWidget>

#include "backend/device_backend.h"
#include "kit/busy_line.h"
#include "kit/dialogs.h"
#include "kit/panel_frame.h"
#include "kit/regions.h"
#include "kit/ui_text.h"
#include "presets/backend/group_actions.h"
#include "presets/backend/group_files.h"
#include "texts/texts.h"

namespace k7310 {
namespace {

// The "*" pattern matches every file name; files are recognised by their content, not by their
// extension.
QString GroupFilter() { return Ui(Texts().GroupFileFilter) + QStringLiteral(" (*)"); }

// Why a file is damaged, in the edition's words (on the status bar; the message box says "File damaged.").
QString DamageText(const FileDamage& d) {
  const UiTexts& t = Texts();
  // Bytes print as two upper-case hex digits, e.g. 93 prints as "5D".
  const auto hex = [](int b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); };
  switch (d.kind) {
    case FileDamage::Kind::None: return {};
    case FileDamage::Kind::LineCount: return Ui(t.DamagedLineCount).arg(d.count);
    case FileDamage::Kind::Length:
      return d.line == 0 ? Ui(t.DamagedJoinedLength).arg(d.count) : Ui(t.DamagedLength).arg(d.line).arg(d.count);
    case FileDamage::Kind::NotHex: return Ui(t.DamagedNotHex).arg(d.line).arg(d.column);
    case FileDamage::Kind::Checksum: return Ui(t.DamagedChecksum).arg(d.line).arg(hex(d.carried), hex(d.computed));
  }
  return {};
}

}  // namespace

// Keeps the window's starting title in caption_ to restore whenever no file shows, hooks up the
// five file actions, and filters the window's close event.
GroupDocumentController::GroupDocumentController(DeviceBackend& backend, const Controls& controls, Dialogs& dialogs,
                                                 PanelFrame& panels, const Regions& regions, BusyLine& busy,
                                                 QObject* parent)
    : QObject(parent),
      backend_(backend),
      c_(controls),
      dialogs_(dialogs),
      panels_(panels),
      regions_(regions),
      busy_(busy),
      caption_(controls.window->windowTitle()) {
  connect(c_.open, &QAction::triggered, this, [this] { OpenClick(); });
  connect(c_.save, &QAction::triggered, this, [this] { SaveClick(); });
  connect(c_.saveAs, &QAction::triggered, this, [this] { SaveAsClick(); });
  connect(c_.close, &QAction::triggered, this, [this] { CloseClick(); });
  connect(c_.send, &QAction::triggered, this, [this] { SendClick(); });
  // Each change a verb makes to the file's group goes into its block (only while the file shows: a unit's changes
  // never reach it).
  connect(&backend_, &DeviceBackend::ModelChanged, this, [this] {
    // Without this guard, the unit's model changes, or changes made before the document was
    // applied, would be written into the file's block.
    if (!Showing()) return;
    doc_->Take(backend_.Model());
    UpdateMarks();
  });
  connect(&backend_, &DeviceBackend::StateChanged, this, [this](ConnectionState s) {
    // Any state other than Disconnected marks the document as not applied, so Showing stays false
    // until Show runs again.
    if (s != ConnectionState::Disconnected) applied_ = false;
    UpdateMarks();
  });
  // After a disconnect the panels show the file again (the model holds the unit's last group until then).
  connect(&backend_, &DeviceBackend::Disconnected, this, [this] {
    if (doc_) Show();
  });
  // The filter lets a window close be refused when the unsaved-changes prompt is cancelled.
  c_.window->installEventFilter(this);
  UpdateMarks();
}

GroupDocumentController::~GroupDocumentController() = default;

bool GroupDocumentController::Showing() const {
  return doc_.has_value() && applied_ && backend_.State() == ConnectionState::Disconnected;
}

QString GroupDocumentController::DisplayName() const {
  const QString name = QFileInfo(path_).fileName();
  // A group of an all-groups file is named with its 1-based number, so group_ 2 shows as group 3.
  if (!doc_ || !doc_->FromAllGroupsFile()) return name;
  return Ui(Texts().FileGroupName).arg(name).arg(doc_->Group() + 1);
}

void GroupDocumentController::UpdateMarks() {
  const UiTexts& t = Texts();
  if (Showing()) {
    // An asterisk after the name marks unsaved changes.
    const QString name = DisplayName() + (doc_->Modified() ? QStringLiteral("*") : QString());
    c_.window->setWindowTitle(Ui(t.FileTitle).arg(name));
    c_.status->setText(Ui(t.StatusFile).arg(path_));
  } else {
    c_.window->setWindowTitle(caption_);
  }
  // Save, Save As, Close and Send are enabled whenever a document exists, connected or not; Open
  // is not touched here.
  for (QAction* a : {c_.save, c_.saveAs, c_.close, c_.send}) a->setEnabled(doc_.has_value());
}

void GroupDocumentController::Show() {
  backend_.ApplyBlock(doc_->Block());
  // applied_ is set after the block has been applied, so Showing, and with it the write-back of
  // model changes, starts from this point.
  applied_ = true;
  // The panels that edit a group show, whatever the start-up left (a search result, no strip).
  panels_.KeepEqBox = false;
  panels_.ClosePanel();
  regions_.ShowMain();
  regions_.EnableEditing();
  UpdateMarks();
}

bool GroupDocumentController::MayLoseChanges() {
  // With no document, or no unsaved change, nothing can be lost.
  if (!doc_ || !doc_->Modified()) return true;
  const UiTexts& t = Texts();
  switch (dialogs_.Unsaved(Ui(t.UnsavedTitle), Ui(t.UnsavedText).arg(DisplayName()))) {
    // A Save answer returns the save's own outcome, so a failed write keeps the document and stops
    // the caller.
    case UnsavedAnswer::Save: return SaveClick();
    case UnsavedAnswer::Discard:
      doc_->Revert();
      // Discard re-applies the reverted block only while the file shows, so that the panels match
      // it.
      if (Showing()) backend_.ApplyBlock(doc_->Block());
      UpdateMarks();
      return true;
    case UnsavedAnswer::Cancel: return false;
  }
  return false;
}

void GroupDocumentController::OpenClick() {
  const UiTexts& t = Texts();
  // Opening is refused in any backend state other than Disconnected.
  if (backend_.State() != ConnectionState::Disconnected) {
    dialogs_.Message(Ui(t.FileNeedsNoUnit));
    return;
  }
  if (!MayLoseChanges()) return;
  const QString path = dialogs_.OpenFileName(GroupFilter());
  if (path.isEmpty()) return;
  const FileRead read = ReadGroupFile(path);
  if (!read.ok) {
    dialogs_.Message(Ui(t.FileReadFailed).arg(path, read.error));
    return;
  }
  int group = -1;
  // An all-groups file first asks which group to open, and cancelling the choice opens nothing.
  // The file is read here, and read again by OpenFile.
  if (GroupDocument::IsAllGroupsText(read.text)) {
    QStringList items;
    for (int n = 1; n <= kAllGroupsFileLines; ++n) items << Ui(t.ChooseGroupItem).arg(n);
    group = dialogs_.ChooseItem(Ui(t.ChooseGroupTitle), Ui(t.ChooseGroupLabel).arg(QFileInfo(path).fileName()),
                                items);
    if (group < 0) return;
  }
  OpenFile(path, group);
}

// OpenFile reads the file itself, and a failed read or open leaves the current document untouched.
bool GroupDocumentController::OpenFile(const QString& path, int group) {
  const UiTexts& t = Texts();
  const FileRead read = ReadGroupFile(path);
  if (!read.ok) {
    dialogs_.Message(Ui(t.FileReadFailed).arg(path, read.error));
    return false;
  }
  GroupDocument::Opened opened = GroupDocument::Open(read.text, group);
  if (opened.result != GroupDocument::Opened::Result::Ok) {
    // The specific fault goes to the status bar only when the status label sits in a QStatusBar
    // and the result carries damage details. Empty, NeedsGroup and the other results show only the
    // message box.
    if (QStatusBar* bar = qobject_cast<QStatusBar*>(c_.status->parentWidget()))
      if (const QString why = DamageText(opened.damage); !why.isEmpty()) bar->showMessage(why);
    dialogs_.Message(Ui(t.FileDamaged));
    return false;
  }
  doc_ = std::move(opened.document);
  path_ = path;
  Show();
  return true;
}

bool GroupDocumentController::WriteTo(const QString& path, bool asOneGroup) {
  // Save writes the file's full set of blocks (one line or 20), while Save As writes only this
  // block as a one-group file.
  const std::vector<std::string> blocks = asOneGroup ? std::vector<std::string>{doc_->Block()} : doc_->SaveBlocks();
  const FileWritten written = WriteGroupFile(path, blocks);
  if (!written.ok) {
    dialogs_.Message(Ui(Texts().FileWriteFailed).arg(path, written.error));
    return false;
  }
  // The document is marked saved only after the write succeeded; on failure, Modified stays true.
  doc_->Saved(asOneGroup);
  path_ = path;
  UpdateMarks();
  return true;
}

bool GroupDocumentController::SaveClick() {
  if (!doc_) return false;
  return WriteTo(path_, false);
}

bool GroupDocumentController::SaveAsClick() {
  if (!doc_) return false;
  // A group of an all-groups file becomes a one-group file of its own.
  const QString proposed = doc_->FromAllGroupsFile() ? Ui(Texts().GroupFileName) : QFileInfo(path_).fileName();
  const QString path = dialogs_.SaveFileName(proposed, GroupFilter());
  if (path.isEmpty()) return false;
  return WriteTo(path, true);
}

void GroupDocumentController::CloseClick() {
  // Close stops when the unsaved-changes prompt is cancelled or its save fails.
  if (!doc_ || !MayLoseChanges()) return;
  doc_.reset();
  path_.clear();
  applied_ = false;
  // The status line is reset only while disconnected.
  if (backend_.State() == ConnectionState::Disconnected)
    c_.status->setText(Ui(Texts().StatusDisconnected));
  UpdateMarks();
}

void GroupDocumentController::SendClick() {
  if (!doc_) return;
  const UiTexts& t = Texts();
  // Sending needs the Connected state, and it is dropped when the busy line refuses.
  if (backend_.State() != ConnectionState::Connected) {
    dialogs_.Message(Ui(t.SendNeedsUnit));
    return;
  }
  if (busy_.Refuses()) return;
  QStringList items{Ui(t.SendActive)};
  // Choice 0 is the active group and choices 1 to 20 are the stored groups; the chosen index is
  // passed on as the target's group.
  for (int n = 1; n <= kAllGroupsFileLines; ++n) items << Ui(t.SendStored).arg(n);
  const int target = dialogs_.ChooseItem(Ui(t.SendTitle), Ui(t.SendLabel).arg(DisplayName()), items);
  if (target < 0) return;
  SendToUnit(doc_->Block(), SendTarget{target});
}

void GroupDocumentController::SendToUnit(const std::string& block, SendTarget target) {
  // With no send_ callback set, sending does nothing.
  if (send_) send_(block, target.group);
}

bool GroupDocumentController::eventFilter(QObject* watched, QEvent* event) {
  // Returning true with the event ignored keeps the window open.
  if (watched == c_.window && event->type() == QEvent::Close && !MayLoseChanges()) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace k7310
