// Texts that can be wider than the control that shows them (a port's path): shown elided in the middle, so that
// their start and their end stay readable, instead of being cut off at the control's edge.
#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

class QComboBox;

namespace k7310 {

// A label that keeps its whole text (text()) and shows it elided in the middle when it is wider than the label;
// its tooltip then shows the whole text. It takes any width a layout gives it.
class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // The text as the label shows it at its present width.
  QString ShownText() const;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QRect TextRect() const;
};

// The text as a closed, non-editable combo box can show it in its field: elided in the middle when it is wider.
QString FitComboText(const QComboBox& box, const QString& text);

}  // namespace k7310
