/*
 * Connects the USB link's signals to the main window. History lines go to the history list, and
 * each device listing refills the device list. Arrival and removal set the status label, while
 * taking and removing the processor disable and re-enable the port and device-ID lists. Open
 * failures become a message for each kind of fault, shown once per run.
 */
#include "app/usb_view.h"

#include "app/form1.h"
#include "kit/dialogs.h"
#include "kit/ui_text.h"
#include "link/usb_link.h"
#include "texts/texts.h"

namespace k7310 {

UsbView::UsbView(TForm1& form, Dialogs& dialogs, UsbLink& usb)
    : QObject(&form), form_(form), dialogs_(dialogs), usb_(usb) {
  connect(&usb_, &UsbLink::History, this, [this](const QString& line) { form_.HistoryListBox->AddToHistory(line); });
  connect(&usb_, &UsbLink::DevicesListed, this, [this] { ShowDevices(); });
  connect(&usb_, &UsbLink::ProcessorArrived, this, [this] { form_.lbl_usbhid->setText(Ui(Texts().UsbArrived)); });
  // The serial port and the device ID stay the user's to choose while the processor is listed but not taken.
  connect(&usb_, &UsbLink::ProcessorTaken, this, [this] {
    // GroupBox2 is dereferenced without a check, so a UsbView needs a window whose rest is built
    // (Built() true).
    form_.GroupBox2->RzComboBox1->setEnabled(false);
    form_.GroupBox2->RzComboBox6->setEnabled(false);
  });
  connect(&usb_, &UsbLink::ProcessorRemoved, this, [this] {
    form_.lbl_usbhid->setText(Ui(Texts().UsbRemoved));
    form_.GroupBox2->RzComboBox1->setEnabled(true);
    form_.GroupBox2->RzComboBox6->setEnabled(true);
  });
  connect(&usb_, &UsbLink::OpenFailed, this, [this](const QString& path, const UsbError& error) {
    ShowOpenFailure(path, error);
  });
}

void UsbView::ShowDevices() {
  QListWidget* list = form_.DevListBox;
  // The list is cleared and refilled in the link's own order, so a row number matches the link's
  // index.
  list->clear();
  for (const std::string& name : usb_.DeviceNames()) list->addItem(QString::fromStdString(name));
  // When the processor is not among the listed devices (kNoUsbEntry), no row is selected after the
  // clear.
  if (usb_.HidListIndex() != kNoUsbEntry) list->setCurrentRow(usb_.HidListIndex());
}

void UsbView::ShowOpenFailure(const QString& path, const UsbError& error) {
  // Each kind of failure is explained once a run; the access rule only when the system refused the access.
  const UsbOpenFault fault = OpenFaultOf(error.code);
  // insert returns false for a kind already in told_: a second Busy failure, even on another path,
  // shows nothing.
  if (!told_.insert(static_cast<int>(fault)).second) return;
  // why puts the numeric code in parentheses after the system's message; the permission message
  // leaves it out and names only the path.
  const QString why = QString::fromStdString(error.message) + QStringLiteral(" (%1)").arg(error.code);
  switch (fault) {
    case UsbOpenFault::NoPermission:
      dialogs_.Message(Ui(Texts().UsbNoPermission).arg(path));
      break;
    case UsbOpenFault::Busy:
      dialogs_.Message(Ui(Texts().UsbOpenBusy).arg(path, why));
      break;
    case UsbOpenFault::Gone:
      dialogs_.Message(Ui(Texts().UsbOpenGone).arg(path, why));
      break;
    case UsbOpenFault::Other:
      dialogs_.Message(Ui(Texts().UsbOpenFailed).arg(path, why));
      break;
  }
}

}  // namespace k7310
