#include "channel/ui/channel_controller.h"

#include <QComboBox>

#include <array>
#include <cstddef>
#include <utility>

#include "kit/button_color.h"
#include "kit/panel_frame.h"
#include "kit/ui_text.h"
#include "channel/ui/channel_strip.h"
#include "channel/ui/delay_panel.h"
#include "channel/ui/limiter_panel.h"
#include "eq/scales.h"
#include "backend/device_backend.h"
#include "protocol/catalogue.h"
#include "texts/texts.h"
#include "protocol/quantities.h"

namespace k7310 {
namespace {

std::size_t U(int i) { return static_cast<std::size_t>(i); }

}  // namespace

QString VolumeText(int position) {
  if (position == 0) return Ui(Texts().VolumeMute);
  return QString::number(MasterVolumeTenths(position) / 10.0, 'f', 1) + QStringLiteral(" dB");
}

ChannelController::ChannelController(DeviceBackend& backend, ChannelStrip& strip, LimiterPanel& limiter,
                                     DelayPanel& delay, PanelFrame& panels, EditSnapshot& snapshot,
                                     std::function<bool()> applyingModel, QObject* parent)
    : QObject(parent),
      backend_(backend),
      strip_(strip),
      limiter_(limiter),
      delay_(delay),
      panels_(panels),
      snapshot_(snapshot),
      applyingModel_(std::move(applyingModel)) {
  for (int c = 0; c < kOutputCount; ++c)
    connect(strip_.MuteButtons[U(c)], &QPushButton::clicked, this, [this, c] { MuteClick(c); });
  for (int c = 0; c < kChannelCount; ++c)
    connect(strip_.PolarityButtons[U(c)], &QPushButton::clicked, this, [this, c] { PolarityClick(c); });
  connect(strip_.TrackBar1, &QSlider::valueChanged, this, [this](int p) { TrackBar1Change(p); });
  // A drag of the volume bar is one step of the edit history.
  connect(strip_.TrackBar1, &QSlider::sliderPressed, this, [this] { backend_.BeginGesture(); });
  connect(strip_.TrackBar1, &QSlider::sliderReleased, this, [this] { backend_.EndGesture(); });

  // activated: only the user's pick; selecting an item from the model raises nothing.
  const std::array<QComboBox*, 3> lists = {limiter_.RzComboBox2, limiter_.RzComboBox3, limiter_.RzComboBox5};
  for (int field = 0; field < 3; ++field)
    connect(lists[U(field)], &QComboBox::activated, this, [this, field](int i) { LimiterPick(field, i); });
  panels_.SetFill(Panel::kLimiter, [this](int c) { FillLimiter(c); });

  connect(delay_.ScrollBar1, &QScrollBar::valueChanged, this, [this](int p) { ScrollBar1Change(p); });
  panels_.SetFill(Panel::kDelay, [this](int c) { FillDelay(c); });
  // A received block refills the open panel (filling sends nothing).
  connect(&backend_, &DeviceBackend::ModelApplied, this, [this] {
    if (panels_.PanelKind == Panel::kLimiter) FillLimiter(panels_.SelectedChannel);
    if (panels_.PanelKind == Panel::kDelay) FillDelay(panels_.SelectedChannel);
  });
  // The time edit only displays: whatever was typed, Enter and leaving put the remembered text back.
  EditSnapshot* shared = &snapshot;
  QLineEdit* time = delay_.RzEdit18;
  new EditCommit(time, snapshot, kAcceptPoint, [time, shared](const QString&) { time->setText(shared->EditTextOnEntry); });
}

void ChannelController::MuteClick(int c) {
  // The button's colour follows the change (the window's view of the strip).
  backend_.ToggleOutOn(c);
}

void ChannelController::PolarityClick(int c) {
  backend_.TogglePolarity(c);
}

void ChannelController::TrackBar1Change(int position) {
  if (applyingModel_ && applyingModel_()) return;
  backend_.SetMasterVolume(position);  // the label follows the change
}

void ChannelController::FillLimiter(int c) {
  if (!IsOutputChannel(c)) return;
  const ParameterModel& m = backend_.Model();
  limiter_.RzComboBox2->setCurrentIndex(m.LimThreshold[U(c)]);
  limiter_.RzComboBox3->setCurrentIndex(m.LimAttack[U(c)]);
  limiter_.RzComboBox5->setCurrentIndex(m.LimRelease[U(c)]);
}

void ChannelController::LimiterPick(int field, int index) {
  const int c = panels_.SelectedChannel;
  if (!IsOutputChannel(c) || index < 0) return;
  backend_.SetLimiter(c, static_cast<LimiterField>(field), index);
}

void ChannelController::ShowDelay(int steps) {
  delay_.RzEdit18->setText(QString::number(DelayStepsToMs(steps), 'f', 3) + QStringLiteral(" Ms"));
  // The time edit puts its remembered text back when it is left: while it holds the focus, that text follows the
  // scroll bar, or leaving it would show a time the delay no longer has.
  if (delay_.RzEdit18->hasFocus()) snapshot_.EditTextOnEntry = delay_.RzEdit18->text();
  delay_.RzLabel3->setText(QString::number(DelayStepsToMetres(steps), 'f', 3) + QStringLiteral(" Mm"));
  delay_.RzLabel20->setText(QString::number(DelayStepsToFeet(steps), 'f', 3) + QStringLiteral(" Ft"));
}

void ChannelController::FillDelay(int c) {
  if (c < 0 || c >= kChannelCount) return;
  const int steps = backend_.Model().OutDelay[U(c)];
  fillingDelay_ = true;
  delay_.ScrollBar1->setValue(steps);
  ShowDelay(steps);
  fillingDelay_ = false;
}

void ChannelController::ScrollBar1Change(int position) {
  const int c = panels_.SelectedChannel;
  if (fillingDelay_ || c < 0 || c >= kChannelCount) return;
  backend_.SetDelay(c, position);
  ShowDelay(backend_.Model().OutDelay[U(c)]);
}

}  // namespace k7310
