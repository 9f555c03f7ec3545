/*
 * Paints FaceButton by hand: a face inside a one-pixel margin in the stored colour (or the hot
 * colour while enabled under the mouse), then a flat grey frame or, while pressed, a two-tone
 * inset, then the label and focus frame through the current style. The colour lives in a dynamic
 * property, so SetButtonColor and ButtonColor work on any QPushButton; enter and leave only
 * repaint so the hot colour follows the mouse.
 */
#include "kit/button_color.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>

namespace k7310 {
namespace {
constexpr const char* kColorProperty = "k7310FaceColor";
const QColor kBorder{128, 128, 128};
// A pressed button's inset border: its top and left edge, and its bottom and right edge.
const QColor kInsetDark{64, 64, 64};
const QColor kInsetLight{96, 96, 96};
const QColor kDisabledText{128, 128, 128};
}  // namespace

FaceButton::FaceButton(QWidget* parent) : QPushButton(parent) {}

void FaceButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const bool enabled = option.state & QStyle::State_Enabled;
  const bool hot = enabled && (option.state & QStyle::State_MouseOver);
  const QRect r = rect();
  p.fillRect(r.adjusted(1, 1, -1, -1), hot ? kButtonOpen : ButtonColor(this));
  if (option.state & QStyle::State_Sunken) {
    p.setPen(kInsetLight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(kInsetDark);
    p.drawLine(r.topLeft(), r.topRight());
    // The dark edges come last, so they win the top-right and bottom-left corner pixels.
    p.drawLine(r.topLeft(), r.bottomLeft());
  } else {
    p.setPen(kBorder);
    // Shrinking by one keeps the one-pixel pen on the outermost pixels.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  // The text in the style's own way.
  QStyleOptionButton label = option;
  label.rect = TextRect(r);
  // Only the copy's palette changes; the button keeps its own.
  if (!enabled) label.palette.setColor(QPalette::ButtonText, kDisabledText);
  style()->drawControl(QStyle::CE_PushButtonLabel, &label, &p, this);
  if (option.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(option);
    focus.rect = label.rect;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}

void FaceButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  update();
}

void FaceButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  update();
}

void SetButtonColor(QPushButton* button, const QColor& color) {
  // A never-set property reads as an invalid QColor, so the first valid colour is always stored;
  // an unchanged colour causes no repaint.
  if (button->property(kColorProperty).value<QColor>() == color) return;
  button->setProperty(kColorProperty, color);
  button->update();
}

QColor ButtonColor(const QPushButton* button) {
  const QVariant v = button->property(kColorProperty);
  return v.isValid() ? v.value<QColor>() : kButtonNormal;
}

}  // namespace k7310
