#include "link/hidapi_platform.h"

#include <pthread.h>
#include <sys/stat.h>

#include <hidapi.h>

#include <QMetaObject>
#include <QString>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace k7310 {
namespace {

// The library's global state (hid_init, the error text of listing and opening) is shared by every platform.
std::mutex& LibraryMutex() {
  static std::mutex m;
  return m;
}
int& LibraryUsers() {
  static int n = 0;
  return n;
}

std::string Utf8(const wchar_t* text) { return text ? QString::fromWCharArray(text).toStdString() : std::string(); }

// A failure without an error number (the device hung up under a read) counts as an input/output error.
UsbError ErrorOf(int code) {
  if (code == 0) code = EIO;
  return {code, std::strerror(code)};
}

// The node's device and inode: a unit pulled out and plugged in again between two lists keeps its path (the kernel
// hands out the lowest free hidraw number) but gets a new node. Empty when the path is no file.
std::string NodeIdentity(const char* path) {
  struct stat st {};
  if (!path || stat(path, &st) != 0) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// The same device as in the last list: same path, serial number, interface and node.
bool SameDevice(const UsbDeviceInfo& a, const UsbDeviceInfo& b) {
  return a.path == b.path && a.serial == b.serial && a.interfaceNumber == b.interfaceNumber && a.node == b.node;
}

}  // namespace

HidapiPlatform::HidapiPlatform(QObject* parent) : UsbPlatform(parent) {
  // Once, on this thread, before any thread of ours runs.
  std::lock_guard lock(LibraryMutex());
  if (LibraryUsers()++ == 0) hid_init();
}

HidapiPlatform::~HidapiPlatform() {
  {
    std::lock_guard lock(watchMutex_);
    watchStop_ = true;
  }
  watchWake_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  Close();
  std::lock_guard lock(LibraryMutex());
  if (--LibraryUsers() == 0) hid_exit();
}

std::vector<UsbDeviceInfo> HidapiPlatform::Enumerate() {
  std::vector<UsbDeviceInfo> devices;
  std::lock_guard lock(LibraryMutex());
  hid_device_info* list = hid_enumerate(0, 0);
  for (const hid_device_info* d = list; d; d = d->next) {
    devices.push_back({.path = d->path ? d->path : "",
                       .vendorId = d->vendor_id,
                       .productId = d->product_id,
                       .product = Utf8(d->product_string),
                       .serial = Utf8(d->serial_number),
                       .interfaceNumber = d->interface_number,
                       .node = NodeIdentity(d->path)});
  }
  hid_free_enumeration(list);
  return devices;
}

void HidapiPlatform::Start() {
  if (watcher_.joinable()) return;
  // The devices present now arrive as soon as the event loop runs, ahead of any timer started with them.
  known_ = Enumerate();
  QMetaObject::invokeMethod(
      this, [this, present = known_] { emit DevicesChanged(present, {}, present); }, Qt::QueuedConnection);
  watcher_ = std::thread([this] { Watch(); });
  // Named from here, so the name is in place when Start returns.
  pthread_setname_np(watcher_.native_handle(), kUsbWatcherThreadName);
}

void HidapiPlatform::Watch() {
  std::unique_lock lock(watchMutex_);
  for (;;) {
    if (watchWake_.wait_for(lock, std::chrono::milliseconds(kUsbWatchIntervalMs), [this] { return watchStop_; }))
      return;
    lock.unlock();
    std::vector<UsbDeviceInfo> present = Enumerate();
    std::vector<UsbDeviceInfo> arrived, removed;
    for (const UsbDeviceInfo& d : present)
      if (std::none_of(known_.begin(), known_.end(), [&](const UsbDeviceInfo& k) { return SameDevice(d, k); }))
        arrived.push_back(d);
    for (const UsbDeviceInfo& k : known_)
      if (std::none_of(present.begin(), present.end(), [&](const UsbDeviceInfo& d) { return SameDevice(d, k); }))
        removed.push_back(k);
    known_ = present;
    if (!arrived.empty() || !removed.empty()) {
      QMetaObject::invokeMethod(
          this,
          [this, arrived = std::move(arrived), removed = std::move(removed), present = std::move(present)] {
            emit DevicesChanged(arrived, removed, present);
          },
          Qt::QueuedConnection);
    }
    lock.lock();
  }
}

// The owner's side of a write (or a hold): the reader starts no read while one is under way, so a write waits at most
// for the read in progress, and a batch of writes goes out without reads between them.
class HidapiPlatform::Writing {
 public:
  explicit Writing(Opened& opened) : opened_(opened) {
    std::lock_guard lock(opened_.mutex);
    ++opened_.writers;
  }
  ~Writing() {
    {
      std::lock_guard lock(opened_.mutex);
      --opened_.writers;
    }
    opened_.wake.notify_all();
  }

 private:
  Opened& opened_;
};

bool HidapiPlatform::Open(const std::string& path, UsbError& error) {
  Close();
  hid_device* device = nullptr;
  {
    std::lock_guard lock(LibraryMutex());
    errno = 0;
    device = hid_open_path(path.c_str());
    if (!device) {
      const int code = errno;
      error = code ? UsbError{code, std::strerror(code)} : UsbError{EIO, Utf8(hid_error(nullptr))};
      if (error.message.empty()) error.message = std::strerror(EIO);
      return false;
    }
  }
  opened_ = std::make_unique<Opened>();
  opened_->handle = device;
  if (held_) opened_->writers = 1;
  ++generation_;
  reader_ = std::thread([this, opened = opened_.get(), generation = generation_] { Read(*opened, generation); });
  pthread_setname_np(reader_.native_handle(), kUsbReaderThreadName);
  return true;
}

void HidapiPlatform::Read(Opened& opened, unsigned generation) {
  std::array<unsigned char, kUsbReportSize> buffer{};
  bool failing = false;
  for (;;) {
    {
      // A write waiting (or a batch of them) goes first.
      std::unique_lock lock(opened.mutex);
      opened.wake.wait(lock, [&] { return opened.stop || opened.writers == 0; });
      if (opened.stop) return;
    }
    int n = 0;
    int code = 0;
    {
      std::lock_guard call(opened.call);
      errno = 0;
      n = hid_read_timeout(opened.handle, buffer.data(), buffer.size(), kUsbReadTimeoutMs);
      code = errno;
    }
    if (n > 0) {
      failing = false;
      QByteArray data(reinterpret_cast<const char*>(buffer.data()), n);
      QMetaObject::invokeMethod(
          this,
          [this, generation, data = std::move(data)] {
            // A report of a device closed since is dropped.
            if (generation == generation_ && opened_) emit ReportRead(data);
          },
          Qt::QueuedConnection);
      continue;
    }
    if (n == 0) {
      failing = false;
      continue;
    }
    // A failing device is told once per streak; the reader rests before it tries again.
    if (!failing) {
      failing = true;
      QMetaObject::invokeMethod(
          this,
          [this, generation, error = ErrorOf(code)] {
            if (generation == generation_ && opened_) emit ReadFailed(error);
          },
          Qt::QueuedConnection);
    }
    std::unique_lock lock(opened.mutex);
    if (opened.wake.wait_for(lock, std::chrono::milliseconds(kUsbReadErrorPauseMs), [&] { return opened.stop; }))
      return;
  }
}

void HidapiPlatform::Close() {
  if (!opened_) return;
  {
    std::lock_guard lock(opened_->mutex);
    opened_->stop = true;
  }
  opened_->wake.notify_all();
  // The reader is done with the device before it is closed.
  if (reader_.joinable()) reader_.join();
  {
    std::lock_guard lock(LibraryMutex());
    hid_close(opened_->handle);
  }
  opened_.reset();
  ++generation_;
}

void HidapiPlatform::HoldReads(bool hold) {
  if (hold == held_) return;
  held_ = hold;
  if (!opened_) return;
  {
    std::lock_guard lock(opened_->mutex);
    opened_->writers += hold ? 1 : -1;
  }
  opened_->wake.notify_all();
}

bool HidapiPlatform::Write(const UsbReport& report, UsbError& error) {
  if (!opened_) {
    error = ErrorOf(ENODEV);
    return false;
  }
  Writing writing(*opened_);
  int n = 0;
  int code = 0;
  {
    // The whole 65-byte buffer: hidraw writes exactly the length it is given.
    std::lock_guard call(opened_->call);
    errno = 0;
    n = hid_write(opened_->handle, report.data(), report.size());
    code = errno;
  }
  if (n < 0) {
    error = ErrorOf(code);
    return false;
  }
  if (static_cast<std::size_t>(n) != report.size()) {
    // A report cut short reaches the unit as nothing it can take.
    error = {EIO, std::string(std::strerror(EIO)) + ": " + std::to_string(n) + " of " +
                      std::to_string(report.size()) + " bytes written"};
    return false;
  }
  return true;
}

}  // namespace k7310
