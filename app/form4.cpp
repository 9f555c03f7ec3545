/*
 * Builds the fixed-size BTL dialog, whose only control is a label showing the BTL wiring picture
 * at (4, 0), 713 x 157 pixels.
 */
#include "app/form4.h"

#include "kit/pictures.h"
#include "kit/ui_text.h"
#include "texts/texts.h"

namespace k7310 {

// The window flags keep the title, system menu and close button, with no minimise or maximise
// button.
TForm4::TForm4(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(Ui(Texts().BtlFormCaption));
  setFixedSize(kWidth, kHeight);
  WiringImage = new QLabel(this);
  WiringImage->setObjectName(QStringLiteral("WiringImage"));
  WiringImage->setGeometry(4, 0, 713, 157);
  WiringImage->setPixmap(BtlWiringPicture());
}

}  // namespace k7310
