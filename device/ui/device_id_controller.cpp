#include "device/ui/device_id_controller.h"

#include <QKeyEvent>

#include "kit/busy_line.h"
#include "kit/button_color.h"
#include "kit/dialogs.h"
#include "kit/panel_frame.h"
#include "kit/ui_text.h"
#include "backend/device_backend.h"
#include "protocol/frame.h"
#include "protocol/scheduler.h"
#include "texts/texts.h"

namespace k7310 {

DeviceIdController::DeviceIdController(DeviceBackend& backend, const DeviceIdControls& controls, Dialogs& dialogs,
                                       PanelFrame& panels, BusyLine& busy, std::function<void()> showWarning,
                                       QObject* parent)
    : QObject(parent),
      backend_(backend),
      idAssignment_(backend),
      c_(controls),
      dialogs_(dialogs),
      panels_(panels),
      busy_(busy),
      showWarning_(std::move(showWarning)) {
  // activated: only the user's choice, not the program selecting an item.
  connect(c_.RzComboBox6, &QComboBox::activated, this, [this](int i) { RzComboBox6Change(i); });
  connect(c_.RzButton8, &QPushButton::clicked, this, [this] { RzButton8Click(); });
  connect(c_.Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  c_.RzEdit2->installEventFilter(this);
  Timer2.OnTimer([this] { Timer2Timer(); });
  // Only the assignment's own end confirms it: an acknowledge after its time-out (or of another settings write) is
  // not the unit taking the new ID.
  connect(&idAssignment_, &Operation::Finished, this, [this](bool completed) {
    if (completed) Timer2.SetEnabled(true);
  });
}

// Digits, Backspace and Enter pass; Enter is swallowed and assigns the ID. Only typed characters are judged: Tab,
// Delete, the arrows and the edit shortcuts (copy, paste, select all) keep their usual meaning.
bool DeviceIdController::eventFilter(QObject* watched, QEvent* event) {
  if (watched != c_.RzEdit2 || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    Button1Click();
    return true;
  }
  if (key->key() == Qt::Key_Backspace) return false;
  if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
  const QString text = key->text();
  if (text.size() != 1 || !text[0].isPrint()) return false;
  return !(text[0] >= u'0' && text[0] <= u'9');
}

void DeviceIdController::Button1Click() {
  bool ok = false;
  const int id = c_.RzEdit2->text().toInt(&ok);
  const VerbResult r = idAssignment_.Begin(ok ? id : 0);
  if (r == VerbResult::NoLink) {
    if (showWarning_) showWarning_();
    return;
  }
  if (r == VerbResult::Refused) {
    c_.RzEdit2->setText(QString::number(backend_.Model().NewDeviceId));
    dialogs_.Message(Ui(Texts().BadDeviceId));
    return;
  }
  if (!busy_.Started(r)) return;
  // The unit is addressed under its new ID from now on (not in broadcast mode).
  if (backend_.Session().DeviceIndex != kBroadcastIndex)
    c_.RzComboBox6->setCurrentIndex(backend_.Session().DeviceIndex);
}

void DeviceIdController::Timer2Timer() {
  Timer2.SetEnabled(false);
  dialogs_.Message(Ui(Texts().DeviceIdChanged) + QString::number(backend_.Model().NewDeviceId));
}

void DeviceIdController::RzComboBox6Change(int index) {
  if (index < 0 || backend_.SelectDevice(index) == VerbResult::Refused) return;
  c_.RzEdit2->setText(QString::number(index + 1));
}

void DeviceIdController::RzButton8Click() {
  const UiTexts& T = Texts();
  const bool on = !backend_.BroadcastOn();
  const VerbResult r = backend_.SetBroadcast(on);
  if (r == VerbResult::LinkUp) {
    dialogs_.Message(Ui(T.PleaseDisconnect));
    return;
  }
  if (r == VerbResult::UsbLink) {
    dialogs_.Message(Ui(T.UsbNoBroadcast));
    return;
  }
  panels_.KeepEqBox = false;
  panels_.ClosePanel();
  if (!on) {
    c_.Button3->move(c_.Button3->x(), 55);
    c_.Image15->move(c_.Image15->x(), 54);
    c_.GroupBox2->resize(600, c_.GroupBox2->height());
    c_.GroupBox3->show();
    c_.RzLabel10->show();
    c_.RzComboBox6->show();
    SetButtonColor(c_.RzButton8, kButtonNormal);
    dialogs_.Message(Ui(T.BroadcastOff));
  } else {
    c_.Button3->move(c_.Button3->x(), 31);
    c_.Image15->move(c_.Image15->x(), 29);
    c_.GroupBox2->resize(215, c_.GroupBox2->height());
    c_.GroupBox3->hide();
    c_.RzLabel10->hide();
    c_.RzComboBox6->hide();
    SetButtonColor(c_.RzButton8, kButtonGreen);
    dialogs_.Message(Ui(T.BroadcastOpened));
  }
}

}  // namespace k7310
