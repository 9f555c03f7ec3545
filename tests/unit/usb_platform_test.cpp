// The HID library platform against the simulated USB library: the devices present at the start reach the owner
// from its event loop, plugging and unplugging is noticed, input reports and read errors arrive on the owner's
// thread, a close joins the reader before the device is closed, every thread ends with the platform, errors carry
// the system's error number, a report cut short is an error, a unit pulled out and plugged in again between two
// looks is noticed, and no two calls on the opened device ever overlap (the simulated library counts them). Waits
// are on conditions with generous limits; nothing here times the platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "link/hidapi_platform.h"
#include "link/usb_link.h"
#include "protocol/catalogue.h"
#include "sim/hidapi/sim_usb_control.h"
#include "tests/support/sim_process.h"
#include "tests/support/test_app.h"

namespace k7310 {
namespace {

namespace usb = sim::usb;

constexpr int kLimitMs = 10000;

using test::App;

int ThreadCount() {
  return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

bool OnOwnerThread() { return QThread::currentThread() == App().thread(); }

const UsbDeviceInfo kMouse{"sim-usb:mouse", 0x046D, 0xC077, "USB Optical Mouse", "", 0, {}};

// What the platform told, in order, and whether each signal came on the owner's thread.
struct Recorder {
  explicit Recorder(UsbPlatform& p) {
    QObject::connect(&p, &UsbPlatform::DevicesChanged,
                     [this](const std::vector<UsbDeviceInfo>& a, const std::vector<UsbDeviceInfo>& r,
                            const std::vector<UsbDeviceInfo>& present) {
                       onOwner = onOwner && OnOwnerThread();
                       for (const auto& d : r) log.push_back("removed " + d.path);
                       for (const auto& d : a) log.push_back("arrived " + d.path);
                       last = present;
                       ++changes;
                     });
    QObject::connect(&p, &UsbPlatform::ReportRead, [this](const QByteArray& data) {
      onOwner = onOwner && OnOwnerThread();
      reports.push_back(data);
    });
    QObject::connect(&p, &UsbPlatform::ReadFailed, [this](const UsbError& e) {
      onOwner = onOwner && OnOwnerThread();
      readErrors.push_back(e);
    });
  }
  bool Saw(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

  std::vector<std::string> log;
  std::vector<UsbDeviceInfo> last;
  int changes = 0;
  std::vector<QByteArray> reports;
  std::vector<UsbError> readErrors;
  bool onOwner = true;
};

class Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    usb::Reset(1);
  }
  void TearDown() override { EXPECT_EQ(usb::OverlappingCalls(), 0) << "two calls on one device handle overlapped"; }
};

// Sleeps (without the event loop) until pred holds; false after a generous time.
bool SleepUntil(const std::function<bool()>& pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
  while (!pred())
    if (std::chrono::steady_clock::now() > end) return false;
    else std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return true;
}

TEST_F(Platform, DevicesPresentAtTheStartArriveFromTheEventLoopBeforeAnyTimer) {
  usb::Plug(true);
  usb::SetOtherDevices({kMouse});
  HidapiPlatform platform;
  UsbLink link(platform);
  Recorder rec(platform);
  std::vector<std::string> order;
  QObject::connect(&link, &UsbLink::DevicesListed, [&] {
    if (order.empty()) order.push_back(link.UseHid() ? "processor taken" : "listed without the processor");
  });
  link.Start();
  QTimer::singleShot(10, [&] { order.push_back("timer"); });
  EXPECT_EQ(rec.changes, 0);  // not inside Start
  ASSERT_TRUE(test::WaitUntil([&] { return order.size() >= 2; }, kLimitMs));
  EXPECT_EQ(order, (std::vector<std::string>{"processor taken", "timer"}));
  EXPECT_EQ(rec.log,
            (std::vector<std::string>{std::string("arrived ") + usb::ProcessorPath(), "arrived sim-usb:mouse"}));
  EXPECT_EQ(link.DeviceNames(), (std::vector<std::string>{kUsbProcessorName, "USB Optical Mouse"}));
  EXPECT_EQ(usb::OpenHandles(), 1);
  EXPECT_TRUE(rec.onOwner);
}

TEST_F(Platform, PlugAndUnplugAreNoticedAndTheReadersEnd) {
  const int threadsBefore = ThreadCount();
  {
    HidapiPlatform platform;
    Recorder rec(platform);
    platform.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return rec.changes == 1; }, kLimitMs));
    EXPECT_TRUE(rec.last.empty());

    usb::Plug(true);
    ASSERT_TRUE(test::WaitUntil([&] { return rec.Saw(std::string("arrived ") + usb::ProcessorPath()); }, kLimitMs));
    UsbError error;
    ASSERT_TRUE(platform.Open(usb::ProcessorPath(), error)) << error.message;
    EXPECT_TRUE(platform.IsOpen());
    EXPECT_EQ(ThreadCount(), threadsBefore + 2);  // the watcher and the reader

    usb::Plug(false);
    ASSERT_TRUE(test::WaitUntil([&] { return rec.Saw(std::string("removed ") + usb::ProcessorPath()); }, kLimitMs));
    // The reader of the dead handle fails again and again, and tells it once.
    ASSERT_TRUE(test::WaitUntil([&] { return !rec.readErrors.empty(); }, kLimitMs));
    const int reads = usb::Counts().reads;
    ASSERT_TRUE(test::WaitUntil([&] { return usb::Counts().reads >= reads + 3; }, kLimitMs)) << "reads go on";
    QCoreApplication::processEvents();  // whatever the failed reads posted
    ASSERT_EQ(rec.readErrors.size(), 1u);
    EXPECT_EQ(rec.readErrors[0].code, ENODEV);
    EXPECT_EQ(rec.readErrors[0].message, std::strerror(ENODEV));

    platform.Close();
    // The reader was joined before the device was closed: no read waits inside the library, no handle is open.
    EXPECT_EQ(usb::WaitingReads(), 0);
    EXPECT_EQ(usb::OpenHandles(), 0);
    EXPECT_FALSE(platform.IsOpen());
    EXPECT_TRUE(test::WaitUntil([&] { return ThreadCount() == threadsBefore + 1; }, kLimitMs));
    EXPECT_TRUE(rec.onOwner);
  }
  EXPECT_TRUE(test::WaitUntil([&] { return ThreadCount() == threadsBefore; }, kLimitMs));
}

TEST_F(Platform, AUnitPulledOutAndPluggedInAgainBetweenTwoLooksIsRemovedThenArrives) {
  usb::Plug(true);
  HidapiPlatform platform;
  Recorder rec(platform);
  platform.Start();
  ASSERT_TRUE(test::WaitUntil([&] { return rec.changes == 1; }, kLimitMs));
  UsbError error;
  ASSERT_TRUE(platform.Open(usb::ProcessorPath(), error)) << error.message;
  const std::vector<UsbDeviceInfo> before = rec.last;
  ASSERT_EQ(before.size(), 1u);

  // Same path, serial number and interface; only the node is new. One change: the removal first.
  usb::Replug();
  ASSERT_TRUE(test::WaitUntil([&] { return rec.changes == 2; }, kLimitMs)) << "the new node was not noticed";
  const std::string path = usb::ProcessorPath();
  EXPECT_EQ(rec.log, (std::vector<std::string>{"arrived " + path, "removed " + path, "arrived " + path}));
  ASSERT_EQ(rec.last.size(), 1u);
  EXPECT_EQ(rec.last[0].path, before[0].path);
  EXPECT_NE(rec.last[0].node, before[0].node);

  // Nothing more changes while it stays.
  const int looks = usb::Counts().enumerations;
  ASSERT_TRUE(test::WaitUntil([&] { return usb::Counts().enumerations >= looks + 2; }, kLimitMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(rec.changes, 2);
}

TEST_F(Platform, ReportsAndReadErrorsArriveOnTheOwnersThread) {
  usb::Plug(true);
  const int threadsBefore = ThreadCount();
  HidapiPlatform platform;
  Recorder rec(platform);
  UsbError error;
  ASSERT_TRUE(platform.Open(usb::ProcessorPath(), error)) << error.message;

  UsbReport report{};
  StageFrame(report, QueryStatus(0));
  ASSERT_TRUE(platform.Write(report, error)) << error.message;
  EXPECT_EQ(usb::WrittenReports().back(), std::vector<std::uint8_t>(report.begin(), report.end()));
  UsbReassembly assembly;
  std::optional<std::string> reply;
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        while (!reply && !rec.reports.empty()) {
          const QByteArray r = rec.reports.front();
          rec.reports.erase(rec.reports.begin());
          EXPECT_EQ(r.size(), 64);
          reply = assembly.Take(std::span(reinterpret_cast<const std::uint8_t*>(r.constData()),
                                          static_cast<std::size_t>(r.size())));
        }
        return reply.has_value();
      },
      kLimitMs));
  EXPECT_EQ(reply->substr(0, 20), "A5A5A50052002B000008");
  EXPECT_EQ(reply->size(), 40u);

  usb::InjectReadError(EIO);
  ASSERT_TRUE(test::WaitUntil([&] { return !rec.readErrors.empty(); }, kLimitMs));
  EXPECT_EQ(rec.readErrors[0].code, EIO);
  // The reader goes on after the error.
  ASSERT_TRUE(platform.Write(report, error));
  ASSERT_TRUE(test::WaitUntil([&] { return rec.reports.size() >= 2; }, kLimitMs));
  EXPECT_EQ(rec.readErrors.size(), 1u);
  EXPECT_TRUE(rec.onOwner);

  // Writes while the reader reads: every reply comes back whole (and no call overlaps a read: see TearDown).
  rec.reports.clear();
  constexpr int kQueries = 20;
  for (int i = 0; i < kQueries; ++i) {
    ASSERT_TRUE(platform.Write(report, error)) << i << ": " << error.message;
    ASSERT_TRUE(test::WaitUntil([&] { return rec.reports.size() >= 2u * (i + 1); }, kLimitMs)) << i;
  }
  EXPECT_EQ(rec.reports.size(), 2u * kQueries);

  // Reports still on their way when the device closes are dropped.
  // (The owner sleeps without its event loop, so the reader's reports wait in the queue.)
  const std::size_t seen = rec.reports.size();
  const int taken = usb::Counts().reportsRead;
  ASSERT_TRUE(platform.Write(report, error));
  ASSERT_TRUE(SleepUntil([&] { return usb::Counts().reportsRead >= taken + 2; })) << "the reader took the reply";
  platform.Close();
  QCoreApplication::processEvents();
  EXPECT_EQ(rec.reports.size(), seen);
  EXPECT_TRUE(test::WaitUntil([&] { return ThreadCount() == threadsBefore; }, kLimitMs));
}

TEST_F(Platform, OpenAndWriteErrorsCarryTheErrorNumber) {
  usb::Plug(true);
  HidapiPlatform platform;
  UsbError error;
  usb::RefuseOpen(true);
  EXPECT_FALSE(platform.Open(usb::ProcessorPath(), error));
  EXPECT_EQ(error.code, EACCES);
  EXPECT_EQ(error.message, std::strerror(EACCES));
  usb::RefuseOpen(false);
  ASSERT_TRUE(platform.Open(usb::ProcessorPath(), error)) << error.message;

  UsbReport report{};
  StageFrame(report, QueryStatus(0));
  // A write that fails, and writes cut short: the unit got no whole report.
  const struct {
    const char* what;
    std::function<void()> arrange;
    int code;
    std::string message;
  } cases[] = {
      {"stalled", [] { usb::FailNextWrites(1, EPIPE); }, EPIPE, std::strerror(EPIPE)},
      {"cut after 12 bytes", [] { usb::CutNextWrites(1, 12); }, EIO,
       std::string(std::strerror(EIO)) + ": 12 of 65 bytes written"},
      {"nothing written", [] { usb::CutNextWrites(1, 0); }, EIO,
       std::string(std::strerror(EIO)) + ": 0 of 65 bytes written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    error = {};
    EXPECT_FALSE(platform.Write(report, error));
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.message, c.message);
    EXPECT_TRUE(platform.Write(report, error)) << error.message;
  }

  usb::Plug(false);
  EXPECT_FALSE(platform.Write(report, error));
  EXPECT_EQ(error.code, ENODEV);
  platform.Close();
  EXPECT_FALSE(platform.Write(report, error));
  EXPECT_EQ(error.code, ENODEV);
}

}  // namespace
}  // namespace k7310
