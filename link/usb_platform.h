// The machine's USB HID devices as the USB link needs them: a watcher that reports the devices present at the
// start and every change after, and one opened device whose input reports arrive one by one. Everything reaches
// its user on the thread that made it (the window thread), whatever threads the platform runs inside. The program's
// platform calls the HID library; tests use a double.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cerrno>
#include <string>
#include <vector>

#include "protocol/hid_reports.h"

namespace k7310 {

// Why an open or a write failed: the system's error code and its message text.
struct UsbError {
  int code = 0;
  std::string message;
};

// What an open's error means to the user: no permission on the device node (the udev rule), the device held by
// someone else, the device gone under the open, anything else.
enum class UsbOpenFault { NoPermission, Busy, Gone, Other };

inline UsbOpenFault OpenFaultOf(int code) {
  switch (code) {
    case EACCES:
    case EPERM:
      return UsbOpenFault::NoPermission;
    case EBUSY:
      return UsbOpenFault::Busy;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return UsbOpenFault::Gone;
    default:
      return UsbOpenFault::Other;
  }
}

class UsbPlatform : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~UsbPlatform() override = default;

  // Begins watching. The devices present now are reported as arrivals as soon as the event loop runs.
  virtual void Start() = 0;
  // Opens a device and starts delivering its input reports. False, with the error, when it cannot be opened.
  virtual bool Open(const std::string& path, UsbError& error) = 0;
  // Stops the delivery (no report arrives after this) and closes the device. Nothing when none is open.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Writes one output report (report number and 64 bytes). False, with the error, when the write failed or wrote
  // less than the whole report.
  virtual bool Write(const UsbReport& report, UsbError& error) = 0;
  // While held, the open device is not read between writes (a batch of reports goes out in one go); reports that
  // come meanwhile wait in the system's buffer.
  virtual void HoldReads(bool) {}

 signals:
  // The device set changed: what arrived, what went, and what is present now (in the platform's order). A device
  // pulled out and plugged in again between two looks is in both lists. Its user handles the removals first.
  void DevicesChanged(const std::vector<UsbDeviceInfo>& arrived, const std::vector<UsbDeviceInfo>& removed,
                      const std::vector<UsbDeviceInfo>& present);
  // One input report of the open device: its data bytes, without the report number.
  void ReportRead(const QByteArray& data);
  // Reading the open device failed.
  void ReadFailed(const UsbError& error);
};

}  // namespace k7310
