/*
 * Turns the backend's decoded replies and model changes into what the window shows. The
 * constructor connects each backend signal to a small handler. Status replies fill the temperature
 * and attenuation readouts, and device settings fill the threshold, replying ID and last-group
 * controls. A whole applied model redraws the strip, while a single change redraws only its part.
 * Send progress moves the progress bar, and only its final report hides the box and lets editing
 * resume. The Show methods read backend_.Model() each time and write straight into the form's
 * controls.
 */
#include "app/device_view.h"

#include "app/form1.h"
#include "kit/button_color.h"
#include "kit/ui_text.h"
#include "channel/ui/channel_controller.h"
#include "device/btl.h"
#include "backend/device_backend.h"
#include "protocol/catalogue.h"
#include "texts/texts.h"
#include "protocol/quantities.h"

namespace k7310 {

// Steps at or below 0 and at or above 30 show the end texts, and the steps between go through
// TemperatureCelsius with the unit appended.
QString TemperatureReadout(int step) {
  const UiTexts& t = Texts();
  if (step <= 0) return Ui(t.TempHighest);
  if (step >= 30) return Ui(t.TempLowest);
  return QString::number(TemperatureCelsius(step)) + Ui(t.TempUnit);
}

QString AttenuationReadout(int db) { return QString::number(db) + Ui(Texts().DbUnit); }

// Groups up to 4 take the Usr prefix and higher ones the preset prefix, numbered from n - 1: n = 1
// gives Usr0 and n = 5 gives Pre4, followed by fixed trailing spaces.
QString LastLoadedGroupText(int n) {
  const UiTexts& t = Texts();
  return Ui(n <= 4 ? t.LastGroupUsr : t.LastGroupPre) + QString::number(n - 1) + QStringLiteral("         ");
}

DeviceView::DeviceView(TForm1& form, DeviceBackend& backend) : QObject(&form), form_(form), backend_(backend) {
  connect(&backend_, &DeviceBackend::StatusReceived, this, [this](const StatusReply& r) {
    form_.GroupBox3->RzLabel29->setText(TemperatureReadout(r.tempStep));
    form_.GroupBox3->RzLabel32->setText(AttenuationReadout(r.attenuationDb));
  });
  connect(&backend_, &DeviceBackend::DeviceSettingsReceived, this, [this](const DeviceSettingsReply& r) {
    form_.RzGroupBox13->RzComboBox9->setCurrentIndex(r.tempThreshold);
    // The replying-ID combo and its edit are written only while USB is in use; the edit is
    // one-based, so index 0 shows "1".
    if (backend_.UsbInUse()) {
      form_.GroupBox2->RzComboBox6->setCurrentIndex(r.replyingIndex);
      form_.GroupBox2->RzEdit2->setText(QString::number(r.replyingIndex + 1));
    }
    form_.GroupBox2->RzGroupBox4->RzLabel14->setText(LastLoadedGroupText(r.lastLoadedGroup));
  });
  connect(&backend_, &DeviceBackend::ModelApplied, this, [this] { ShowModel(); });
  // A verb changed the strip's values (from this window's controls or from another client): only the part it
  // changed is shown again, so that a fader or volume drag repaints no more than its own readouts.
  connect(&backend_, &DeviceBackend::ModelChanged, this, [this](ModelChange change) {
    switch (change.kind) {
      case ModelChange::Output: ShowOutput(change.index); break;
      case ModelChange::Main: ShowMain(); break;
      case ModelChange::Btl: ShowBtl(); break;
      default: break;
    }
  });
  connect(&backend_, &DeviceBackend::SendProgress, this, [this](int percent, bool done) {
    form_.RzGroupBox1->RzProgressBar1->setValue(percent);
    // Intermediate reports only move the bar; editing is enabled again only by the report marked
    // done.
    if (!done) return;
    form_.RzGroupBox1->hide();
    form_.regions.EnableEditing();
  });
}

void DeviceView::ShowModel() {
  for (int c = 0; c < kOutputCount; ++c) ShowOutput(c);
  ShowMain();
  ShowBtl();
}

void DeviceView::ShowOutput(int c) {
  // Other channel numbers are ignored, so a change for a non-output index redraws nothing here.
  if (!IsOutputChannel(c)) return;
  const ParameterModel& m = backend_.Model();
  const auto i = static_cast<std::size_t>(c);
  ChannelStrip& strip = *form_.GroupBox1;
  strip.PolarityButtons[i]->setText(Ui(m.OutPolarity[i] != 0 ? Texts().PolarityMinus : Texts().PolarityPlus));
  // A nonzero OutOn keeps the normal colour; zero paints the mute button red.
  SetButtonColor(strip.MuteButtons[i], m.OutOn[i] != 0 ? kButtonNormal : kButtonRed);
}

void DeviceView::ShowMain() {
  const ParameterModel& m = backend_.Model();
  ChannelStrip& strip = *form_.GroupBox1;
  // The flag brackets the fader write so that its change handler does not send the value back; the
  // label is taken from the fader's value after setValue has clamped it.
  ApplyingModel = true;
  strip.TrackBar1->setValue(m.MasterVolume);
  strip.Label1->setText(VolumeText(strip.TrackBar1->value()));
  ApplyingModel = false;
  strip.PolarityButtons[static_cast<std::size_t>(kMain)]->setText(
      Ui(m.OutPolarity[static_cast<std::size_t>(kMain)] != 0 ? Texts().PolarityMinus : Texts().PolarityPlus));
  // A Recoup value other than 0 or 1 leaves the button's colour as it was.
  if (m.Recoup == 0) SetButtonColor(strip.RzButton98, kButtonNormal);
  if (m.Recoup == 1) SetButtonColor(strip.RzButton98, kButtonRed);
}

void DeviceView::ShowBtl() {
  // A mode with no display entry gives null, and the BTL controls are then left unchanged.
  const BtlDisplay* btl = BtlDisplayFor(backend_.Model().BtlMode);
  if (!btl) return;
  ChannelStrip& strip = *form_.GroupBox1;
  for (QPushButton* b : {strip.RzButton52, strip.RzButton51, strip.RzButton47, strip.RzButton49, strip.RzButton50,
                         strip.RzButton2})
    b->setVisible(btl->midRow);
  for (QPushButton* b : {strip.RzButton46, strip.RzButton45, strip.RzButton41, strip.RzButton43, strip.RzButton44,
                         strip.RzButton1})
    b->setVisible(btl->highRow);
  strip.Image6->setVisible(btl->image6);
  strip.Image7->setVisible(btl->image7);
  // The entry's picture indexes the three icons that StartUp loads into BtlIcons.
  strip.Image1->setPixmap(form_.BtlIcons[static_cast<std::size_t>(btl->picture)]);
  SetButtonColor(strip.RzButton7, QColor::fromRgb(btl->buttonRgb));
}

}  // namespace k7310
