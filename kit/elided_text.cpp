/*
 * ElidedLabel paints its whole text elided in the middle inside its contents rectangle less the
 * margin, and offers the whole text as a tooltip only when that elision shortened it. FitComboText
 * elides a text to the edit field the combo box's style reports, for a caller to set as the shown
 * item text.
 */
#include "kit/elided_text.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolTip>

namespace k7310 {

QRect ElidedLabel::TextRect() const {
  const int m = margin();
  return contentsRect().adjusted(m, m, -m, -m);
}

QString ElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, TextRect().width());
}

// A width of 0 lets a layout squeeze the label to any width, since the text is elided to whatever
// is left; the height stays QLabel's own.
QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, TextRect(), static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
                        palette(), isEnabled(), ShownText(), foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
  // Only a label without a tooltip of its own shows the whole text; returning true keeps QLabel
  // from showing a tooltip of its own for this event.
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    const QString shown = ShownText();
    if (shown != text()) QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    else QToolTip::hideText();
    return true;
  }
  return QLabel::event(event);
}

QString FitComboText(const QComboBox& box, const QString& text) {
  QStyleOptionComboBox opt;
  opt.initFrom(&box);
  opt.editable = box.isEditable();
  opt.frame = box.hasFrame();
  const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &box);
  // The style draws the label one pixel in from each side of the field.
  return box.fontMetrics().elidedText(text, Qt::ElideMiddle, field.width() - 2);
}

}  // namespace k7310
