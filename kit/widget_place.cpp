/*
 * Creates named child widgets at fixed positions in a parent. Labels take their size from their
 * text wherever a dimension is zero, buttons get their text and the normal face colour, and close
 * buttons are flat 16×16 tool buttons that take no focus.
 */
#include "kit/widget_place.h"

#include "kit/button_color.h"
#include "kit/ui_text.h"

namespace k7310 {

QLabel* PlaceLabel(QWidget* parent, const char* name, int x, int y, const std::string& text, int w, int h) {
  auto* label = new QLabel(Ui(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(x, y);
  // A zero dimension comes from the text's own size after adjustSize; e.g. w=0, h=20 keeps the
  // text's width and a height of 20.
  if (w == 0 || h == 0) {
    label->adjustSize();
    if (w == 0) w = label->width();
    if (h == 0) h = label->height();
  }
  label->resize(w, h);
  return label;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, int x, int y, int w, int h, const std::string& text) {
  QPushButton* button = Place<FaceButton>(parent, name, x, y, w, h);
  button->setText(Ui(text));
  SetButtonColor(button, kButtonNormal);
  return button;
}

QToolButton* PlaceCloseButton(QWidget* parent, const char* name, int x, int y) {
  auto* button = Place<QToolButton>(parent, name, x, y, 16, 16);
  button->setText(QString::fromUtf8("\xC3\x97"));  // a multiplication sign as the close glyph
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace k7310
