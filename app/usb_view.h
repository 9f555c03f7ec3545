// The window's side of the USB link: the hidden diagnostic controls (the device list, the history list in a fixed
// font, the status label), the port list and the device-ID list switched off while the processor is on USB and on
// again when it goes (the lists stay on while the processor is listed but could not be opened), and the message that
// says why the unit could not be opened: how to give this machine access to it, or that it is busy, gone or failing.
#pragma once

#include <QObject>
#include <QString>

#include <set>

namespace k7310 {

class Dialogs;
class TForm1;
class UsbLink;
struct UsbError;

class UsbView : public QObject {
 public:
  UsbView(TForm1& form, Dialogs& dialogs, UsbLink& usb);

 private:
  void ShowDevices();
  void ShowOpenFailure(const QString& path, const UsbError& error);

  TForm1& form_;
  Dialogs& dialogs_;
  UsbLink& usb_;
  std::set<int> told_;  // the kinds of open failure explained so far (UsbOpenFault)
};

}  // namespace k7310
