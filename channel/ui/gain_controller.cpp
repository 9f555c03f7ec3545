/*
 * Drives the gain panel's fader, which is painted in code from a back picture and a knob picture;
 * the knob's row for each output is kept in knobTop_. Mouse events on Image2 reach eventFilter and
 * go to the down, move and up handlers. A press on the knob opens an edit gesture, each move sets
 * the row, the text and the gain index, and the release closes the gesture. The spin buttons and
 * the edit go through the backend, then ShowGainIndex redraws from the model. A received block
 * refills the panel only while no drag is under way.
 */
#include "channel/ui/gain_controller.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <optional>

#include "kit/panel_frame.h"
#include "channel/ui/gain_panel.h"
#include "kit/number_text.h"
#include "channel/fader.h"
#include "eq/scales.h"
#include "backend/device_backend.h"
#include "protocol/catalogue.h"

namespace k7310 {
namespace {

constexpr int kKnobX = 73;
constexpr int kKnobW = 12;
constexpr int kKnobH = 13;
constexpr int kTopRow = 26;
// Rows 26..205 are the fader's travel; the Low output starts lower.
constexpr int kLowTopRow = 62;  // the Low output stops at 0 dB
constexpr int kBottomRow = 205;

std::size_t U(int i) { return static_cast<std::size_t>(i); }

// "0.0 dB"; a negative zero shows as 0.0.
QString GainText(double db) { return QString::number(db + 0.0, 'f', 1) + QStringLiteral(" dB"); }

}  // namespace

// This is the inverse of FaderPixelToDb, less 5 so that the pointer row lands inside the knob. For
// example, 0 dB gives trunc(5 * 179 / 25 + 26) = trunc(61.8) = 61, and 61 - 5 = 56; +5 dB gives 26
// - 5 = 21.
int FaderKnobTop(double db) { return static_cast<int>(std::trunc((5.0 - db) * 179.0 / 25.0 + 26.0)) - 5; }

GainController::GainController(DeviceBackend& backend, GainPanel& panel, PanelFrame& panels, EditSnapshot& snapshot,
                               const FaderPictures& pictures, QObject* parent)
    : QObject(parent),
      backend_(backend),
      panel_(panel),
      panels_(panels),
      snapshot_(snapshot),
      back_(pictures.back),
      knob_(pictures.knob),
      hotKnob_(pictures.hotKnob) {
  panel_.Image2->installEventFilter(this);
  connect(panel_.SpinButton1->UpRight, &QToolButton::clicked, this, [this] { SpinButton1UpClick(); });
  connect(panel_.SpinButton1->DownLeft, &QToolButton::clicked, this, [this] { SpinButton1DownClick(); });
  new EditCommit(panel_.RzEdit17, snapshot_, kAcceptPoint | kAcceptMinus | kEnterCommitsAlways,
                 [this](const QString& t) { CommitText(t); });
  panels_.SetFill(Panel::kGain, [this](int c) { Fill(c); });
  // A received block refills the open panel (filling sends nothing).
  connect(&backend_, &DeviceBackend::ModelApplied, this, [this] {
    // Refilling during a drag would move the knob away from the pointer.
    if (panels_.PanelKind == Panel::kGain && !dragging_) Fill(panels_.SelectedChannel);
  });
}

int GainController::Channel() const {
  const int c = panels_.SelectedChannel;
  return IsOutputChannel(c) ? c : -1;
}

void GainController::DrawFader() {
  const int c = Channel();
  // When no output is selected, the knob is drawn at row 62.
  const int top = c < 0 ? kLowTopRow : knobTop_[U(c)];
  QPixmap picture = back_;
  {
    QPainter g(&picture);
    g.drawPixmap(kKnobX, top, dragging_ ? hotKnob_ : knob_);
  }
  // A QImage copy is kept so that Canvas() can report exactly what Image2 shows.
  canvas_ = picture.toImage();
  panel_.Image2->setPixmap(picture);
}

void GainController::Fill(int c) {
  if (!IsOutputChannel(c)) return;
  const double db = ChannelGainTable[U(backend_.Model().OutGainIndex[U(c)])];
  knobTop_[U(c)] = FaderKnobTop(db);
  DrawFader();
  panel_.RzEdit17->setText(GainText(db));
}

void GainController::ShowGainIndex(int c) {
  const double db = ChannelGainTable[U(backend_.Model().OutGainIndex[U(c)])];
  panel_.RzEdit17->setText(GainText(db));
  knobTop_[U(c)] = FaderKnobTop(db);
  DrawFader();
}

void GainController::Image2MouseDown(int x, int y) {
  const int c = Channel();
  if (c < 0) return;
  const int top = knobTop_[U(c)];
  // The inequalities are strict, so a hit lies at x 74..84 and y top+1..top+12; a press elsewhere
  // is ignored.
  if (!(kKnobX < x && x < kKnobX + kKnobW && top < y && y < top + kKnobH)) return;
  // The drag is one step of the edit history, however many changes it makes.
  if (!dragging_) backend_.BeginGesture();
  dragging_ = true;
  DrawFader();
}

void GainController::Image2MouseMove(int y) {
  const int c = Channel();
  if (!dragging_ || c < 0) return;
  const int first = c == kLow ? kLowTopRow : kTopRow;
  int index = backend_.Model().OutGainIndex[U(c)];
  if (y >= first && y <= kBottomRow) {
    // The knob top sits 5 rows above the pointer, matching FaderKnobTop.
    knobTop_[U(c)] = y - 5;
    DrawFader();
    panel_.RzEdit17->setText(GainText(FaderPixelToDb(y)));
    // The index is the table entry equal to the number shown, if one is.
    const QString shown = panel_.RzEdit17->text();
    // The " dB" suffix is cut off and the number parsed; the index changes only on an exact table
    // match. For example, y 62 gives trunc(-0.279) / 10 = -0.0, which shows as "0.0 dB" and parses
    // as 0.0.
    if (const std::optional<double> v = ParseNumberText(shown.left(shown.size() - 3).toStdString())) {
      for (std::size_t i = 0; i < ChannelGainTable.size(); ++i) {
        if (ChannelGainTable[i] == *v) {
          index = static_cast<int>(i);
          break;
        }
      }
    }
  }
  // Whether or not the pointer is in range, the channel's settings go out again.
  backend_.SetOutGain(c, index);
}

void GainController::Image2MouseUp() {
  if (!dragging_) return;
  dragging_ = false;
  backend_.EndGesture();
  DrawFader();
}

void GainController::SpinButton1UpClick() {
  const int c = Channel();
  if (c < 0) return;
  // The edit and the knob are redrawn only when the backend accepts the step.
  if (Accepted(backend_.StepOutGain(c, +1))) ShowGainIndex(c);
}

void GainController::SpinButton1DownClick() {
  const int c = Channel();
  if (c < 0) return;
  if (Accepted(backend_.StepOutGain(c, -1))) ShowGainIndex(c);
}

void GainController::CommitText(const QString& text) {
  const int c = Channel();
  if (c < 0) return;
  QString number = text;
  // Both " dB" and "dB" are stripped, so "-3 dB" and "-3dB" both parse.
  if (number.endsWith(QStringLiteral(" dB")))
    number.chop(3);
  else if (number.endsWith(QStringLiteral("dB")))
    number.chop(2);
  std::optional<double> v = ParseNumberText(number.toStdString());
  if (!v) {
    // Text that is not a number is replaced by what the edit held on entry.
    panel_.RzEdit17->setText(snapshot_.EditTextOnEntry);
    return;
  }
  backend_.SetOutGainDb(c, *v);
  ShowGainIndex(c);
  // Remembering the shown text means that leaving the edit keeps the committed value instead of
  // the older one.
  snapshot_.EditTextOnEntry = panel_.RzEdit17->text();
}

bool GainController::eventFilter(QObject* watched, QEvent* event) {
  // Returning true for the three mouse events keeps them from reaching the label itself.
  if (watched != panel_.Image2) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      Image2MouseDown(e->position().toPoint().x(), e->position().toPoint().y());
      return true;
    }
    case QEvent::MouseMove:
      Image2MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint().y());
      return true;
    case QEvent::MouseButtonRelease:
      Image2MouseUp();
      return true;
    default:
      return false;
  }
}

}  // namespace k7310
