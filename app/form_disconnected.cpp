/*
 * Builds the disconnection notice, a fixed-size modeless dialog with one label and one button that
 * closes it. The constructor only lays out the controls. ShowCentredOn shows the dialog first. It
 * then centres the dialog's frame on the given window's frame, or on the primary screen's free
 * area when no window is given, and brings it to the front.
 */
#include "app/form_disconnected.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include "kit/ui_text.h"
#include "texts/texts.h"

namespace k7310 {

TForm_Disconnected::TForm_Disconnected(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  const UiTexts& t = Texts();
  setObjectName(QStringLiteral("Form_Disconnected"));
  setWindowTitle(Ui(t.DisconnectedCaption));
  // Modeless, so the main window stays usable while the notice is up.
  setModal(false);
  setFixedSize(kWidth, kHeight);

  lbl1 = new QLabel(Ui(t.DisconnectedLabel), this);
  lbl1->setObjectName(QStringLiteral("lbl1"));
  QFont f(QStringLiteral("Cambria"));
  // Caladea has Cambria's metrics.
  f.setFamilies({QStringLiteral("Cambria"), QStringLiteral("Caladea")});
  f.setPixelSize(16);
  lbl1->setFont(f);
  lbl1->move(24, 16);
  // adjustSize fits the label to its text in the 16-pixel font set just above.
  lbl1->adjustSize();

  btn1 = new QPushButton(Ui(t.DisconnectedButton), this);
  btn1->setObjectName(QStringLiteral("btn1"));
  btn1->setGeometry(117, 62, 75, 25);
  connect(btn1, &QPushButton::clicked, this, &QDialog::close);
}

void TForm_Disconnected::ShowCentredOn(QWidget* window) {
  // Shown first: the frame is known only once the window is on the screen.
  show();
  // With neither a window nor a primary screen, the area is a kWidth x kHeight rectangle at the
  // origin, so the dialog lands near the screen's top-left corner.
  const QRect area = window ? window->frameGeometry()
                            : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                : QRect(0, 0, kWidth, kHeight));
  QRect frame = frameGeometry();
  frame.moveCenter(area.center());
  move(frame.topLeft());
  raise();
  activateWindow();
}

}  // namespace k7310
