// The machine's USB HID devices through the HID library (hidraw): a watcher thread lists the devices every 250 ms
// and reports what changed, a reader thread per opened device takes its input reports. Both hand everything to the
// thread that made the platform through its event loop; opens, writes and closes run on that thread.
//
// The library keeps one error text per opened device and replaces (frees) it inside every call on that device, so
// two calls on one device must never overlap: every call on the opened device holds its lock. The reader holds it
// for one short read at a time and steps aside while a write waits.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "link/usb_platform.h"

struct hid_device_;

namespace k7310 {

inline constexpr int kUsbWatchIntervalMs = 250;
// One read waits this long at most; a write on the window thread waits for the read under way, so it stays short.
inline constexpr int kUsbReadTimeoutMs = 50;
inline constexpr int kUsbReadErrorPauseMs = 250;
// The threads' names, as /proc and debuggers show them (at most 15 characters).
inline constexpr char kUsbWatcherThreadName[] = "k7310-usb-watch";
inline constexpr char kUsbReaderThreadName[] = "k7310-usb-read";

class HidapiPlatform : public UsbPlatform {
  Q_OBJECT

 public:
  explicit HidapiPlatform(QObject* parent = nullptr);
  // Stops and joins every thread, closes the device.
  ~HidapiPlatform() override;

  void Start() override;
  bool Open(const std::string& path, UsbError& error) override;
  void Close() override;
  bool IsOpen() const override { return opened_ != nullptr; }
  bool Write(const UsbReport& report, UsbError& error) override;
  void HoldReads(bool hold) override;

 private:
  // One opened device: its handle, the lock every call on it holds, and what its reader shares with the owner.
  struct Opened {
    hid_device_* handle = nullptr;
    std::mutex call;
    std::mutex mutex;  // guards the fields below
    std::condition_variable wake;
    bool stop = false;
    int writers = 0;  // writes waiting for the handle, and a hold: the reader starts no read meanwhile
  };
  // The owner's side of a write or a hold: the reader starts no new read until it ends.
  class Writing;

  std::vector<UsbDeviceInfo> Enumerate();
  void Watch();
  void Read(Opened& opened, unsigned generation);

  std::vector<UsbDeviceInfo> known_;  // the watcher's last list (Start sets it before the watcher runs)
  std::thread watcher_;
  std::mutex watchMutex_;
  std::condition_variable watchWake_;
  bool watchStop_ = false;

  std::unique_ptr<Opened> opened_;
  std::thread reader_;
  bool held_ = false;
  // Reports of a closed device that are still on their way are dropped by this.
  unsigned generation_ = 0;
};

}  // namespace k7310
