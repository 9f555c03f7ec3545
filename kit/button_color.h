// Button face colours. Every button of this window is a FaceButton: a flat face in its colour inside a one-pixel
// grey border, the hot-track colour under the mouse, a darker inset border while pressed. The colour set last is kept
// on the button so that the program (and its tests) can read it back.
#pragma once

#include <QColor>
#include <QPushButton>

namespace k7310 {

// The design colour of every button, and the colour of the button whose panel is open (also the hot-track colour).
inline const QColor kButtonNormal{224, 224, 224};
inline const QColor kButtonOpen{255, 255, 128};
// Mute on, chosen BTL mode, recoup on.
inline const QColor kButtonRed{255, 0, 0};
// Broadcast mode on, a BTL mode on.
inline const QColor kButtonGreen{0, 128, 0};

// A push button that paints its own face (no style sheet: one per button cost a style sheet engine and its rules in
// every button, about 1 MiB for this window).
class FaceButton : public QPushButton {
 public:
  explicit FaceButton(QWidget* parent = nullptr);
  // Where the text goes on a face of this size: inside the border and a pixel of padding, centred.
  static QRect TextRect(const QRect& face) { return face.adjusted(2, 2, -2, -2); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

void SetButtonColor(QPushButton* button, const QColor& color);
// The colour set last; kButtonNormal for a button that was never coloured.
QColor ButtonColor(const QPushButton* button);

}  // namespace k7310
