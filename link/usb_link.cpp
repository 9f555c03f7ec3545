#include "link/usb_link.h"

#include <algorithm>

namespace k7310 {

UsbLink::UsbLink(UsbPlatform& platform, Clock& clock, QObject* parent)
    : Link(parent), platform_(platform), retry_(clock.MakeTimer(true, [this] { RetryOpen(); })) {
  connect(&platform_, &UsbPlatform::DevicesChanged, this,
          [this](const std::vector<UsbDeviceInfo>& arrived, const std::vector<UsbDeviceInfo>& removed,
                 const std::vector<UsbDeviceInfo>& present) {
            present_ = present;
            // Removals first: a unit pulled out and plugged in again between two looks goes, then comes.
            for (const UsbDeviceInfo& d : removed) Removal(d);
            for (const UsbDeviceInfo& d : arrived) Arrival(d);
            // After any change of the device set the list is rebuilt (an arrival of the processor may have done it
            // already; the handle it took is kept).
            DeviceChange();
          });
  connect(&platform_, &UsbPlatform::ReportRead, this, [this](const QByteArray& data) {
    ShowRead(std::span(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())));
  });
  connect(&platform_, &UsbPlatform::ReadFailed, this, [this](const UsbError& error) { DeviceDataError(error); });
}

UsbLink::~UsbLink() {
  // The platform outlives the link (it is handed in); the device goes back to it.
  if (taken_) platform_.Close();
}

void UsbLink::Start() { platform_.Start(); }

// --- Link ------------------------------------------------------------------------------------------------------

bool UsbLink::Open(const QString&) {
  linked_ = useHid_ && taken_.has_value();
  return linked_;
}

void UsbLink::Close() { linked_ = false; }

bool UsbLink::Write(const Bytes& frame) {
  if (!linked_) return false;
  StageFrame(report_, frame);
  return SendReport(report_);
}

// --- The device list -------------------------------------------------------------------------------------------

void UsbLink::SetHeld(bool held) {
  if (held == held_) return;
  held_ = held;
  if (!held_) DeviceChange();
}

void UsbLink::Arrival(const UsbDeviceInfo& device) {
  emit History(QStringLiteral("Arrival of ") + QString::fromStdString(UsbDeviceName(device)));
  if (!HasProcessorIds(device)) return;
  if (!linked_) DeviceChange();
  emit ProcessorArrived();
}

void UsbLink::Removal(const UsbDeviceInfo& device) {
  emit History(QStringLiteral("Removal of ") + QString::fromStdString(UsbDeviceName(device)));
  if (!HasProcessorIds(device)) return;
  // The link in use ends first (the backend warns, then disconnects); the device itself goes with the next change.
  EndLink();
  emit ProcessorRemoved();
}

void UsbLink::DeviceChange() {
  devices_ = present_;
  names_.clear();
  for (const UsbDeviceInfo& d : devices_) names_.push_back(UsbDeviceName(d));
  const auto found = std::find(names_.begin(), names_.end(), std::string(kUsbProcessorName));
  hidListIndex_ = found == names_.end() ? kNoUsbEntry : static_cast<int>(found - names_.begin());

  if (hidListIndex_ == kNoUsbEntry) {
    // The processor is gone: a link still marked in use ends with it, and its opens are not tried again.
    EndLink();
    Release();
    retry_->Stop();
    trying_.reset();
  } else {
    Take(static_cast<std::size_t>(hidListIndex_));
  }
  emit DevicesListed();
}

void UsbLink::Take(std::size_t index) {
  const UsbDeviceInfo& device = devices_[index];
  if (taken_ && *taken_ == device && platform_.IsOpen()) {
    // Already ours: an unrelated change keeps the handle and its reports. (A unit plugged in again has a new node:
    // the old handle is dead and goes.)
    useHid_ = true;
    return;
  }
  // Another link (or a search) has the processor's place: list, take nothing.
  if (held_) {
    if (taken_) {
      EndLink();
      Release();
    }
    return;
  }
  const bool sameTry = trying_ && *trying_ == device;
  // A try of this device is already due on the timer: the tries stay spread out.
  if (sameTry && retry_->Active()) return;
  Release();
  if (!sameTry) {
    trying_ = device;
    tries_ = 0;
    failureTold_ = false;
  }
  ++tries_;
  UsbError error;
  if (!platform_.Open(device.path, error)) {
    // Listed but not ours to open: nothing could be written to it. Tried again a few times (the access rule may
    // come a moment after the node), then told.
    emit History(QString::fromStdString(OpenErrorLine(error.message, error.code)));
    if (tries_ < kUsbOpenTries) {
      retry_->Start(kUsbOpenRetryMs);
    } else if (!failureTold_) {
      failureTold_ = true;
      emit OpenFailed(QString::fromStdString(device.path), error);
    }
    return;
  }
  retry_->Stop();
  taken_ = device;
  useHid_ = true;
  emit ProcessorTaken();
}

void UsbLink::RetryOpen() {
  if (held_ || taken_ || hidListIndex_ == kNoUsbEntry) return;
  Take(static_cast<std::size_t>(hidListIndex_));
}

void UsbLink::Release() {
  if (taken_) platform_.Close();
  taken_.reset();
  useHid_ = false;
  assembly_.Reset();
}

void UsbLink::EndLink() {
  if (!linked_) return;
  linked_ = false;
  emit Vanished();
}

// --- Reports ---------------------------------------------------------------------------------------------------

bool UsbLink::SendReport(const UsbReport& report) {
  if (!taken_) return false;
  UsbError error;
  if (!platform_.Write(report, error)) {
    // Only logged: the watchdogs end the link when no answer comes.
    emit History(QString::fromStdString(WriteErrorLine(error.message, error.code)));
    return false;
  }
  emit History(QString::fromStdString(WrittenReportLine(report)));
  return true;
}

bool UsbLink::SendBlockBody(UsbReport& report, std::span<const std::uint8_t, kUsbBlockBodySize> body) {
  if (!taken_) return false;
  // The six reports go out back to back, without a read between them.
  platform_.HoldReads(true);
  bool sent = true;
  for (int k = 0; k < kUsbBlockReports && sent; ++k) {
    StageBlockReport(report, body, k);
    sent = SendReport(report);
  }
  platform_.HoldReads(false);
  return sent;
}

void UsbLink::ShowRead(std::span<const std::uint8_t> data) {
  if (std::optional<std::string> whole = assembly_.Take(data)) emit Arrived(*whole);
}

void UsbLink::DeviceDataError(const UsbError& error) {
  emit History(QString::fromStdString(ReadErrorLine(error.message, error.code)));
}

}  // namespace k7310
