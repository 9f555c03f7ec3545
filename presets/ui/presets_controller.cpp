#include "presets/ui/presets_controller.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "kit/busy_line.h"
#include "kit/dialogs.h"
#include "kit/edit_commit.h"
#include "kit/panel_frame.h"
#include "kit/ui_text.h"
#include "backend/device_backend.h"
#include "presets/backend/group_files.h"
#include "presets/backend/group_name_text.h"
#include "presets/group_compare.h"
#include "presets/group_file.h"
#include "presets/ui/groups_box.h"
#include "presets/ui/initial_data_box.h"
#include "texts/texts.h"

namespace k7310 {
namespace {

// The progress box stands over the strip and the panels while an action runs.
constexpr int kProgressX = 208, kProgressY = 232;
constexpr int kRecallTicks = 10;   // Timer3: 10 % a tick
constexpr int kUploadTicks = 10;   // Timer12: 10 % a tick
constexpr int kInitialTicks = 20;  // Timer333, Timer342: 5 % a tick
constexpr int kNameToldMs = 6000;  // how long the status bar says why text did not enter the name

// A filter text without a pattern would list no file in Qt's dialog: every file is offered under the description.
QString FilterOf(const std::string& description) { return Ui(description) + QStringLiteral(" (*)"); }

// A name as the window shows it: 8-bit text in the code page of the program's edition.
QString NameText(std::span<const std::uint8_t> bytes) { return DecodeGroupName(bytes, Texts().GroupNameCodePage); }

bool IsEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// Focus that a context menu or another window takes is no leaving of the edit.
bool Passing(Qt::FocusReason reason) {
  return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

}  // namespace

QString TrimName(const QString& text) {
  const auto blank = [](QChar ch) { return ch.unicode() <= 0x20 || ch.unicode() == 0x7F; };
  qsizetype first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.mid(first, last - first);
}

PresetsController::PresetsController(DeviceBackend& backend, const PresetsControls& controls, const Regions& regions,
                                     Dialogs& dialogs, PanelFrame& panels, EditSnapshot& snapshot, BusyLine& busy,
                                     std::function<void()> showWarning, std::function<void()> disconnect,
                                     QObject* parent)
    : QObject(parent),
      backend_(backend),
      c_(controls),
      regions_(regions),
      dialogs_(dialogs),
      panels_(panels),
      snapshot_(snapshot),
      busy_(busy),
      showWarning_(std::move(showWarning)),
      disconnect_(std::move(disconnect)),
      recall_(backend, this),
      store_(backend, this),
      saveOne_(backend, this),
      saveAll_(backend, this),
      initialData_(backend, this),
      compare_(backend, this) {
  for (WindowTimer* t : {&Timer3, &Timer11, &Timer12, &Timer333, &Timer342}) t->setParent(this);
  Timer3.OnTimer([this] { Timer3Timer(); });
  Timer11.OnTimer([this] { Timer11Timer(); });
  Timer12.OnTimer([this] { Timer12Timer(); });
  Timer333.OnTimer([this] { Timer333Timer(); });
  Timer342.OnTimer([this] { Timer342Timer(); });

  GroupsBox& g = *c_.RzGroupBox4;
  connect(g.RzButton9, &QPushButton::clicked, this, [this] { RzButton9Click(); });
  connect(g.RzButton10, &QPushButton::clicked, this, [this] { RzButton10Click(); });
  connect(g.RzComboBox11, &QComboBox::activated, this, [this] { RzComboBox11Change(); });
  g.RzEdit1->installEventFilter(this);
  g.NameRule->Refused = [this](NameRefusal why) { TellName(why); };
  connect(c_.Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(c_.Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
  connect(c_.Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(c_.Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  InitialDataBox& d = *c_.RzGroupBox16;
  connect(d.Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
  connect(d.Button11, &QPushButton::clicked, this, [this] { Button11Click(); });
  connect(d.SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
  d.RzEdit3->installEventFilter(this);

  connect(&backend_, &DeviceBackend::GroupNamesReceived, this, [this] { ShowNames(); });
  connect(&backend_, &DeviceBackend::StoreAcknowledged, this, [this] { Timer11.SetEnabled(true); });
  connect(&store_, &Operation::Finished, this, [this] {
    if (!storeCheckDue_) return;
    storeCheckDue_ = false;
    if (store_.Result() == Outcome::Done) compare_.BeginStoreCheck(store_.Item(), store_.Name());
  });

  // Recall: the parser has applied the block and asked for the settings (the last-group label follows them).
  connect(&recall_, &Operation::Finished, this, [this] {
    Timer3.SetEnabled(false);
    EndProgress();
    if (recall_.Result() == Outcome::TimedOut && showWarning_) showWarning_();
  });
  // One group to a file: the window is free again once the query is out; the dialog comes with the block.
  connect(&saveOne_, &ActiveGroupSave::Sent, this, [this] { EndProgress(); });
  connect(&saveOne_, &ActiveGroupSave::BlockReady, this, [this](const std::string& block) { SaveOneGroup(block); });
  connect(&saveOne_, &Operation::Finished, this, [this] {
    // A quick unit (on USB the block comes within milliseconds) answers before the query's pause is over.
    EndProgress();
    if (saveOne_.Result() == Outcome::TimedOut && showWarning_) showWarning_();
    if (saveOne_.Result() == Outcome::LinkLost) LinkLostEnd();
  });
  // All groups to a file.
  connect(&saveAll_, &Operation::Progress, this, [this](int percent) { c_.RzProgressBar1->setValue(percent); });
  connect(&saveAll_, &AllGroupsSave::BlocksReady, this,
          [this](const std::vector<std::string>& blocks) { SaveAllGroups(blocks); });
  connect(&saveAll_, &Operation::Finished, this, [this] {
    EndProgress();
    if (saveAll_.Result() == Outcome::TimedOut && showWarning_) showWarning_();
  });
  // A file to the unit: read what it holds, show the differences, send on the user's word, read back.
  connect(&compare_, &CompareThenSend::Compared, this, [this] { ShowComparison(); });
  connect(&compare_, &CompareThenSend::Uploaded, this, [this] { CompareUploadEnded(); });
  connect(&compare_, &CompareThenSend::Ended, this, [this] { CompareEnded(); });
  for (Operation* op : std::initializer_list<Operation*>{&compare_.ReadAll(), &compare_.UploadGroups(),
                                                         &compare_.ReadBack()})
    connect(op, &Operation::Progress, this, [this](int percent) { c_.RzProgressBar1->setValue(percent); });
  // The initial data load: its animation ends it on the screen (Timer333, Timer342).
  connect(&initialData_, &Operation::Finished, this, [this] { InitialDataEnded(); });
}

// --- The group box ---------------------------------------------------------------------------------------------

void PresetsController::ShowNames() {
  GroupsBox& g = *c_.RzGroupBox4;
  const GroupNames& names = backend_.Session().GroupName;
  g.NameRule->Show(NameText(names[0]));
  g.RzComboBox10->clear();
  for (std::size_t k = 0; k < static_cast<std::size_t>(kGroupItems); ++k)
    g.RzComboBox10->addItem(Ui(Texts().GroupPrefixes[k]) + NameText(names[k]));
  g.RzComboBox10->setCurrentIndex(0);
  g.RzComboBox11->setCurrentIndex(0);
  RzComboBox11Change();
}

void PresetsController::RzComboBox11Change() {
  const int i = c_.RzGroupBox4->RzComboBox11->currentIndex();
  if (i < 0 || i >= kGroupItems) return;
  c_.RzGroupBox4->NameRule->Show(NameText(backend_.Session().GroupName[static_cast<std::size_t>(i)]));
}

void PresetsController::RzButton9Click() {
  if (busy_.Refuses() || !backend_.LinkOpen()) return;
  const UiTexts& t = Texts();
  if (!dialogs_.Warning(Ui(t.NoticeTitle), Ui(t.LoadPresetQuestion))) return;
  panels_.KeepEqBox = false;
  panels_.ClosePanel();
  if (!busy_.Started(recall_.Begin(c_.RzGroupBox4->RzComboBox10->currentIndex()))) return;
  recallCount_ = 0;
  Timer3.SetEnabled(true);
  ShowProgress();
}

void PresetsController::Timer3Timer() {
  ++recallCount_;
  c_.RzProgressBar1->setValue(10 * recallCount_);
  if (recallCount_ >= kRecallTicks) Timer3.SetEnabled(false);
}

void PresetsController::RzButton10Click() {
  if (busy_.Refuses() || !backend_.LinkOpen()) return;
  GroupsBox& g = *c_.RzGroupBox4;
  const QString name = TrimName(g.RzEdit1->text());
  g.NameRule->Show(name);
  const int i = g.RzComboBox11->currentIndex();
  if (i < 0 || i >= kGroupItems) return;
  const auto item = static_cast<std::size_t>(i);
  // The edit shows the name of the chosen number: left as it was, it goes back as the bytes it came from.
  const NameBytes bytes = EncodeGroupName(name, backend_.Session().GroupName[item], Texts().GroupNameCodePage);
  if (bytes.refusal != NameRefusal::None) {
    TellName(bytes.refusal);
    return;
  }
  if (!busy_.Started(store_.Begin(i, bytes.bytes))) return;
  g.RzComboBox10->setItemText(i, Ui(Texts().GroupPrefixes[item]) + NameText(backend_.Session().GroupName[item]));
}

void PresetsController::TellName(NameRefusal why) {
  const UiTexts& t = Texts();
  const std::string& text = why == NameRefusal::Character ? t.NameCharacterRefused
                            : why == NameRefusal::Length  ? t.NameTooLong
                                                          : t.NameUnreadable;
  c_.StatusBar1->showMessage(Ui(text), kNameToldMs);
}

void PresetsController::Timer11Timer() {
  Timer11.SetEnabled(false);
  backend_.RequestDeviceSettings();
  dialogs_.Message(Ui(Texts().SavedMessage));
  // The store has ended (its acknowledge may come before the operation gives the link back): the stored group is
  // read back with its name then.
  if (store_.Running())
    storeCheckDue_ = true;
  else
    compare_.BeginStoreCheck(store_.Item(), store_.Name());
}

// --- The file buttons ------------------------------------------------------------------------------------------

void PresetsController::Button6Click() {
  if (busy_.Refuses() || !backend_.LinkOpen()) return;
  regions_.EnableWorkingControls(false);
  if (!busy_.Started(saveOne_.Begin())) regions_.EnableWorkingControls(true);
}

void PresetsController::SaveOneGroup(const std::string& block) {
  const UiTexts& t = Texts();
  const QString path = dialogs_.SaveFileName(Ui(t.GroupFileName), FilterOf(t.GroupFileFilter));
  if (!path.isEmpty()) WriteChosen(path, {block});
}

void PresetsController::Button7Click() {
  if (busy_.Refuses() || !backend_.LinkOpen()) return;
  const UiTexts& t = Texts();
  panels_.KeepEqBox = false;
  panels_.ClosePanel();
  // Where the edition rests the poll for the dialog, a Cancel leaves it resting: the readouts stand still until an
  // action brings the poll back. Otherwise the upload rests it.
  if (t.Traits.Button7RestsPollBeforeDialog) backend_.RestPoll();
  const QString path = dialogs_.OpenFileName(FilterOf(t.GroupFileFilter));
  if (path.isEmpty()) return;
  std::string text;
  if (!ReadChosen(path, text)) {
    backend_.ResumePoll();
    return;
  }
  const CheckedGroupFile file = CheckGroupFile(text);
  if (file.result != FileCheck::Ok) {
    ShowDamaged(file.damage);
    backend_.ResumePoll();
    return;
  }
  StartCompare(compare_.BeginOne(file.block, 0));
}

void PresetsController::SendBlockWithCompare(const std::string& block, int target) {
  if (busy_.Refuses() || !backend_.LinkOpen()) return;
  panels_.KeepEqBox = false;
  panels_.ClosePanel();
  StartCompare(compare_.BeginOne(block, target));
}

void PresetsController::Timer12Timer() {
  ++uploadCount_;
  c_.RzProgressBar1->setValue(10 * uploadCount_);
  if (uploadCount_ >= kUploadTicks) Timer12.SetEnabled(false);
}

void PresetsController::Button4Click() {
  if (busy_.Refuses() || !backend_.LinkOpen()) return;
  panels_.KeepEqBox = false;
  panels_.ClosePanel();
  if (!busy_.Started(saveAll_.Begin())) return;
  ShowProgress();
}

void PresetsController::SaveAllGroups(const std::vector<std::string>& blocks) {
  EndProgress();
  const UiTexts& t = Texts();
  const QString path = dialogs_.SaveFileName(Ui(t.AllGroupsFileName), FilterOf(t.AllGroupsFileFilter));
  if (!path.isEmpty()) WriteChosen(path, blocks);
}

void PresetsController::Button5Click() {
  if (busy_.Refuses() || !backend_.LinkOpen()) return;
  const UiTexts& t = Texts();
  // Where the edition rests the poll for the dialog, every way out before the upload starts it again.
  if (t.Traits.Button5RestsPollBeforeDialog) backend_.RestPoll();
  panels_.KeepEqBox = false;
  panels_.ClosePanel();
  const QString path = dialogs_.OpenFileName(FilterOf(t.AllGroupsFileFilter));
  std::string text;
  if (path.isEmpty() || !ReadChosen(path, text)) {
    backend_.ResumePoll();
    return;
  }
  const CheckedAllGroupsFile file = CheckAllGroupsFile(text);
  // An empty file ends as a cancel does.
  if (file.result == FileCheck::Empty) {
    backend_.ResumePoll();
    return;
  }
  if (file.result == FileCheck::Damaged) {
    backend_.ResumePoll();
    ShowDamaged(file.damage);
    return;
  }
  StartCompare(compare_.BeginAll(file.blocks));
}

void PresetsController::StartCompare(VerbResult begun) {
  sendAsked_ = false;
  if (!busy_.Started(begun)) {
    backend_.ResumePoll();
    return;
  }
  ShowProgress();
}

void PresetsController::ShowComparison() {
  EndProgress();
  const UiTexts& t = Texts();
  const AllGroupsChanges& changes = compare_.Changes();
  CompareChoice choice;
  choice.title = Ui(t.CompareTitle);
  const auto lines = [&](const std::vector<std::string>& from) {
    for (const std::string& line : from) choice.lines << Ui(line);
  };
  if (compare_.AllGroups()) {
    choice.intro = Ui(changes.Differing().empty() ? t.CompareNoChange : t.CompareAllIntro);
    lines(changes.Lines());
    choice.summary = Ui(t.CompareSummary)
                         .arg(Ui(GroupListText(changes.Identical())), Ui(GroupListText(changes.Differing())));
    choice.skipText = Ui(t.CompareSkipIdentical);
  } else {
    const GroupChanges& one = changes.groups.at(0);
    choice.intro = one.Identical()           ? Ui(t.CompareNoChange)
                   : compare_.Group() == 0   ? Ui(t.CompareActiveIntro)
                                             : Ui(t.CompareStoredIntro).arg(compare_.Group());
    lines(one.Lines());
  }
  choice.sendText = Ui(t.CompareSend);
  choice.cancelText = Ui(t.CompareCancel);
  if (!dialogs_.Compare(choice)) {
    compare_.Cancel();
    backend_.ResumePoll();
    return;
  }
  sendAsked_ = true;
  if (!compare_.Send(choice.skipIdentical)) {
    backend_.ResumePoll();
    return;
  }
  if (compare_.CurrentStage() != CompareThenSend::Stage::Sending) return;
  ShowProgress();
  if (!compare_.AllGroups() && compare_.Group() == 0) {
    // The one-group upload keeps the link some seconds: the bar counts them.
    uploadCount_ = 0;
    Timer12.SetEnabled(true);
  }
}

void PresetsController::CompareUploadEnded() {
  Timer12.SetEnabled(false);
  const Outcome r = compare_.SendResult();
  // An upload the link refused is told while the box still stands.
  if (r == Outcome::Failed) {
    if (compare_.AllGroups() || compare_.Group() != 0)
      dialogs_.Message(Ui(Texts().UploadStoppedAt).arg(compare_.UploadGroups().StoppedAt()));
    else
      dialogs_.Message(Ui(Texts().UploadFailed));
  }
  if (r == Outcome::Done) c_.RzProgressBar1->setValue(0);  // the read-back's turn
}

void PresetsController::CompareEnded() {
  Timer12.SetEnabled(false);
  const bool storeCheck = compare_.StoreCheck();
  if (!storeCheck) EndProgress();
  const UiTexts& t = Texts();
  if (compare_.ReadResult() != Outcome::Done) {
    if (compare_.ReadResult() == Outcome::LinkLost) return LinkLostEnd();
    if (storeCheck) {
      if (c_.StatusBar1) c_.StatusBar1->showMessage(Ui(t.ReadBackFailed));
      return;
    }
    dialogs_.Message(Ui(t.CompareReadFailed));
    return;
  }
  if (storeCheck) return TellReadBack(compare_.ReadBack());
  if (!sendAsked_) return;  // cancelled
  sendAsked_ = false;
  if (compare_.SentGroups().empty()) {
    if (compare_.SendResult() == Outcome::Done) dialogs_.Message(Ui(t.CompareNothingSent));
    return;
  }
  if (compare_.SendResult() != Outcome::Done) return;  // told when the upload ended
  TellReadBack(compare_.ReadBack());
}

void PresetsController::TellReadBack(const GroupReadBack& readBack) {
  const UiTexts& t = Texts();
  if (readBack.Result() != Outcome::Done) {
    if (c_.StatusBar1) c_.StatusBar1->showMessage(Ui(t.ReadBackFailed));
    if (readBack.Result() != Outcome::LinkLost) dialogs_.Message(Ui(t.ReadBackFailed));
    return;
  }
  QStringList lines;
  for (std::size_t i = 0; i < readBack.Differences().size(); ++i) {
    const int group = readBack.Targets()[i].group;
    const QString where = group == 0 ? QStringLiteral("active group") : QStringLiteral("group %1").arg(group);
    for (const FieldDifference& d : readBack.Differences()[i]) {
      if (d.field == "name") {
        const auto text = [](const std::string& bytes) {
          return NameText(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        };
        lines << QStringLiteral("%1: name: sent \"%2\", unit holds \"%3\"").arg(where, text(d.sent), text(d.held));
      } else {
        lines << QStringLiteral("%1: %2").arg(where, QString::fromStdString(DescribeDifference(d)));
      }
    }
  }
  if (lines.isEmpty()) {
    if (c_.StatusBar1) c_.StatusBar1->showMessage(Ui(t.ReadBackVerified));
    return;
  }
  if (c_.StatusBar1) c_.StatusBar1->showMessage(Ui(t.ReadBackDiffers).arg(lines.first()));
  dialogs_.Message(Ui(t.ReadBackDiffers).arg(lines.join(QLatin1Char('\n'))));
}

void PresetsController::ShowDamaged(const FileDamage& d) {
  const UiTexts& t = Texts();
  const auto hex = [](int b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); };
  QString why;
  switch (d.kind) {
    case FileDamage::Kind::None: break;
    case FileDamage::Kind::LineCount: why = Ui(t.DamagedLineCount).arg(d.count); break;
    case FileDamage::Kind::Length:
      why = d.line == 0 ? Ui(t.DamagedJoinedLength).arg(d.count) : Ui(t.DamagedLength).arg(d.line).arg(d.count);
      break;
    case FileDamage::Kind::NotHex: why = Ui(t.DamagedNotHex).arg(d.line).arg(d.column); break;
    case FileDamage::Kind::Checksum:
      why = Ui(t.DamagedChecksum).arg(d.line).arg(hex(d.carried), hex(d.computed));
      break;
  }
  if (c_.StatusBar1 && !why.isEmpty()) c_.StatusBar1->showMessage(why);
  dialogs_.Message(Ui(t.FileDamaged));
}

bool PresetsController::ReadChosen(const QString& path, std::string& text) {
  FileRead read = ReadGroupFile(path);
  if (!read.ok) {
    dialogs_.Message(Ui(Texts().FileReadFailed).arg(path, read.error));
    return false;
  }
  text = std::move(read.text);
  return true;
}

void PresetsController::WriteChosen(const QString& path, const std::vector<std::string>& blocks) {
  const FileWritten written = WriteGroupFile(path, blocks);
  if (!written.ok) dialogs_.Message(Ui(Texts().FileWriteFailed).arg(path, written.error));
}

// --- The initial-data box --------------------------------------------------------------------------------------

void PresetsController::Button10Click() {
  if (busy_.Refuses()) return;
  InitialDataBox& d = *c_.RzGroupBox16;
  bool ok = false;
  const int id = d.RzEdit3->text().toInt(&ok);
  if (!ok || id < 1 || id > 255) {
    d.RzEdit3->setText(QString::number(sourceIndex_ + 1));
    dialogs_.Message(Ui(Texts().BadDeviceId));
    return;
  }
  if (!busy_.Started(initialData_.BeginFromDevice(id))) return;
  sourceIndex_ = id - 1;
  d.hide();
  initialCount_ = 0;
  Timer333.SetEnabled(true);
  ShowProgress();
}

void PresetsController::Timer333Timer() {
  ++initialCount_;
  c_.RzProgressBar1->setValue(5 * initialCount_);
  if (initialCount_ < kInitialTicks) return;
  Timer333.SetEnabled(false);
  c_.RzGroupBox16->hide();
  EndProgress();
}

void PresetsController::Button11Click() {
  if (busy_.Refuses() || !backend_.LinkOpen()) return;
  const UiTexts& t = Texts();
  const QString path = dialogs_.OpenFileName(FilterOf(t.GroupFileFilter));
  std::string text;
  if (path.isEmpty() || !ReadChosen(path, text)) return;
  const CheckedGroupFile file = CheckGroupFile(text);
  if (file.result == FileCheck::Empty) return;
  if (file.result == FileCheck::Damaged) {
    ShowDamaged(file.damage);
    return;
  }
  if (!busy_.Started(initialData_.BeginFromFile(file.block))) return;
  c_.RzGroupBox16->hide();
  initialCount_ = 0;
  Timer342.SetEnabled(true);
  ShowProgress();
}

void PresetsController::Timer342Timer() {
  ++initialCount_;
  c_.RzProgressBar1->setValue(5 * initialCount_);
  if (initialCount_ < kInitialTicks) return;
  Timer342.SetEnabled(false);
  c_.RzGroupBox16->hide();
  EndProgress();
}

void PresetsController::InitialDataEnded() {
  switch (initialData_.Result()) {
    case Outcome::Done:
      break;  // the animation closes the boxes
    case Outcome::TimedOut:
      // The source unit did not answer: the user may try another ID, a file, or close the box.
      Timer333.SetEnabled(false);
      c_.RzGroupBox1->hide();
      c_.RzGroupBox16->show();
      c_.RzGroupBox16->raise();
      dialogs_.Message(Ui(Texts().SourceNoResponse));
      break;
    case Outcome::Failed:
      // The link refused a frame: the units may hold different sets. The window is given back (the scan runs again,
      // as after any ending), so that the user can try again or leave broadcast mode.
      dialogs_.Message(Ui(Texts().UploadFailed));
      LinkLostEnd();
      break;
    default:
      LinkLostEnd();
      break;
  }
}

void PresetsController::SpeedButton3Click() {
  if (disconnect_) disconnect_();
}

// --- Common ----------------------------------------------------------------------------------------------------

void PresetsController::ShowProgress() {
  c_.RzGroupBox1->move(kProgressX, kProgressY);
  c_.RzProgressBar1->setValue(0);
  c_.RzGroupBox1->show();
  c_.RzGroupBox1->raise();
  regions_.EnableWorkingControls(false);
}

void PresetsController::EndProgress() {
  c_.RzGroupBox1->hide();
  regions_.EnableWorkingControls(true);
}

void PresetsController::LinkLostEnd() {
  for (WindowTimer* t : {&Timer3, &Timer12, &Timer333, &Timer342}) t->SetEnabled(false);
  EndProgress();
}

// RzEdit1: Enter stores (what a key types is its validator's, as for every other way text comes in); the first
// click after entering selects the name. RzEdit3: digits, Backspace and Enter (which starts way 1). Keys that type
// no character keep their meaning.
bool PresetsController::eventFilter(QObject* watched, QEvent* event) {
  QLineEdit* name = c_.RzGroupBox4->RzEdit1;
  QLineEdit* source = c_.RzGroupBox16->RzEdit3;
  if (watched != name && watched != source) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (IsEnter(key)) {
        if (watched == name)
          RzButton10Click();
        else
          Button10Click();
        return true;
      }
      if (watched == name || key->key() == Qt::Key_Backspace) return false;
      if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
      const QString text = key->text();
      if (text.size() != 1 || !text[0].isPrint()) return false;
      const char16_t ch = text[0].unicode();
      return !(ch >= u'0' && ch <= u'9');
    }
    case QEvent::MouseButtonRelease:
      if (watched == name && snapshot_.EditSnapshotArmed) {
        name->selectAll();
        snapshot_.EditSnapshotArmed = false;
      }
      break;
    case QEvent::FocusOut:
      if (watched == name && !Passing(static_cast<QFocusEvent*>(event)->reason())) snapshot_.EditSnapshotArmed = true;
      break;
    default:
      break;
  }
  return false;
}

}  // namespace k7310
