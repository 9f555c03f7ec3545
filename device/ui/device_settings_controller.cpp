#include "device/ui/device_settings_controller.h"

#include "kit/button_color.h"
#include "kit/dialogs.h"
#include "kit/panel_frame.h"
#include "kit/ui_text.h"
#include "device/ui/btl_box.h"
#include "backend/device_backend.h"
#include "protocol/catalogue.h"
#include "protocol/frame.h"
#include "protocol/scheduler.h"
#include "texts/texts.h"

namespace k7310 {

DeviceSettingsController::DeviceSettingsController(DeviceBackend& backend, const DeviceSettingsControls& controls,
                                                   Dialogs& dialogs, PanelFrame& panels,
                                                   QObject* parent)
    : QObject(parent),
      backend_(backend),
      c_(controls),
      dialogs_(dialogs),
      panels_(panels) {
  connect(c_.RzButton7, &QPushButton::clicked, this, [this] { RzButton7Click(); });
  connect(c_.RzButton98, &QPushButton::clicked, this, [this] { RzButton98Click(); });
  for (int mode = 0; mode < 4; ++mode)
    connect(c_.rzgrpbx_btl->ModeButtons[static_cast<std::size_t>(mode)], &QPushButton::clicked, this,
            [this, mode] { BtlModeClick(mode); });
  // activated: only the user's pick; a settings reply selecting the unit's item sends nothing.
  connect(c_.RzComboBox9, &QComboBox::activated, this, [this](int i) { RzComboBox9Change(i); });
}

void DeviceSettingsController::ColourModeButtons(int mode) {
  for (int n = 0; n < 4; ++n)
    SetButtonColor(c_.rzgrpbx_btl->ModeButtons[static_cast<std::size_t>(n)], n == mode ? kButtonRed : kButtonNormal);
}

void DeviceSettingsController::RzButton7Click() {
  const UiTexts& T = Texts();
  if (!dialogs_.Question(Ui(T.NoticeTitle), Ui(T.BtlQuestion))) return;
  ColourModeButtons(backend_.Model().BtlMode);
  c_.RzGroupBox8->hide();
  c_.RzGroupBox2->hide();
  c_.rzgrpbx_btl->move(PanelFrame::kAreaX, PanelFrame::kAreaY);
  c_.rzgrpbx_btl->show();
  c_.rzgrpbx_btl->raise();
}

void DeviceSettingsController::BtlModeClick(int mode) {
  panels_.KeepEqBox = false;
  panels_.ClosePanel();
  backend_.SetBtlMode(mode);  // the strip's BTL display follows the change
  ColourModeButtons(mode);
}

void DeviceSettingsController::RzComboBox9Change(int index) {
  if (index < 0) return;
  // In broadcast mode the threshold is kept in the model only (its write would give every unit one ID), and the
  // user is told to set it unit by unit.
  if (backend_.SetTempThreshold(index) == VerbResult::InBroadcast)
    dialogs_.Message(Ui(Texts().BroadcastNoTempThreshold));
}

void DeviceSettingsController::RzButton98Click() {
  backend_.SetRecoup(backend_.Model().Recoup == 0);  // the button's colour follows the change
}

}  // namespace k7310
