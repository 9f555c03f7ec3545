// The USB link against a scripted platform, alone and under the device backend: the device list and which device
// is taken, the order of arrival, removal and change effects, the output reports (frames with what earlier frames
// left behind them, the six reports of a group upload body), the reassembly of replies for the parser, errors, and
// the hold while the serial link is in use. On the test clock (the open's retries at their exact moments). Qt Core
// only.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>

#include "tests/support/backend_probe.h"
#include "backend/device_backend.h"
#include "link/usb_link.h"
#include "protocol/catalogue.h"
#include "tests/support/fake_link.h"
#include "tests/support/fake_usb_platform.h"
#include "tests/support/manual_clock.h"
#include "tests/unit/protocol_fixtures.h"
#include "tests/support/test_app.h"

#ifdef QT_WIDGETS_LIB
#error "the USB link's tests must not link Qt Widgets"
#endif

namespace k7310 {
namespace {

using test::App;

// The most test-clock time any wait here may take. The awaited events come far sooner, so a wait
// that reaches this limit means the event never came.
constexpr int kLimitMs = 20000;

// Two unrelated devices that only test naming and ordering. The keyboard's serial number shows in
// its listed name, "Keyboard (Serial=K1)"; the mouse has none.
const UsbDeviceInfo kMouse = test::OtherDevice("hid:mouse", "USB Optical Mouse");
const UsbDeviceInfo kKeyboard = test::OtherDevice("hid:keyboard", "Keyboard", 0x413C, 0x2113, "K1");
const UsbDeviceInfo kProcessor = test::ProcessorDevice();

// A reply as the processor sends it on USB: a header report that starts with the frame (only its first ten bytes
// count), then the bytes from frame byte 10 on in reports of 64.
std::vector<Bytes> ReplyReports(const Bytes& frame) {
  // The header report carries at most the first 64 frame bytes. For a 20-byte status frame that is
  // all 20, and the loop then adds one report holding bytes 10..19.
  std::vector<Bytes> reports{Bytes(frame.begin(), frame.begin() + std::min<std::size_t>(frame.size(), 64))};
  // Starts at byte 10, not 64, because the header's bytes past the tenth are ignored. Example: a
  // 332-byte group block gives a header plus reports at 10, 74, 138, 202, 266 and 330, the last of
  // only 2 bytes: 7 reports in all.
  for (std::size_t i = 10; i < frame.size(); i += kUsbReportDataSize)
    reports.emplace_back(frame.begin() + static_cast<std::ptrdiff_t>(i),
                         frame.begin() + static_cast<std::ptrdiff_t>(std::min(i + kUsbReportDataSize, frame.size())));
  return reports;
}

// Builds a status reply whose fifth payload byte is the attenuation the parser reports. An 8-byte
// payload makes a 20-byte frame, 40 hex characters.
Bytes StatusFrame(int attenuation) {
  const Bytes payload{0, 0, 0x10, 0x02, static_cast<std::uint8_t>(attenuation), 0, 0, 0};
  return BuildFrame(0, 0x52, 0, area::kStatus, 0, payload);
}

// A failed parse is recorded by EXPECT_TRUE but still returns whatever was parsed, so later checks
// fail too rather than crash.
Bytes NeutralBlock() {
  Bytes b;
  EXPECT_TRUE(ParseHexText(test::NeutralBlockText(), b));
  return b;
}

// Takes the half-open range [from, to). Index 0 is the report number, so a frame starts at 1, and
// (1, 13) is a 12-byte query.
Bytes ReportData(const UsbReport& r, std::size_t from, std::size_t to) {
  return Bytes(r.begin() + static_cast<std::ptrdiff_t>(from), r.begin() + static_cast<std::ptrdiff_t>(to));
}

// --- The device list -------------------------------------------------------------------------------------------

TEST(UsbDeviceList, OnlyTheDeviceNamedAsTheProcessorIsTaken) {
  App();
  // Neither the right IDs with another serial nor the right serial without the product string is
  // enough to be taken. Such devices are only listed, named by their product string or by VID/PID.
  const UsbDeviceInfo otherSerial{"hid:b", kUsbVendorId, kUsbProductId, kUsbProduct, "0000003", 0, {}};
  const UsbDeviceInfo noProduct{"hid:c", kUsbVendorId, kUsbProductId, "", kUsbSerial, 0, {}};
  const UsbDeviceInfo bare{"hid:d", 0x0ABC, 0xBEEF, "", "", 0, {}};
  const struct {
    const char* what;
    std::vector<UsbDeviceInfo> devices;
    std::vector<std::string> names;
    int index;
  } cases[] = {
      {"nothing", {}, {}, kNoUsbEntry},
      {"another serial number", {otherSerial}, {"DEVADUVORARAZ01 (Serial=0000003)"}, kNoUsbEntry},
      {"no product string",
       {noProduct, bare},
       {"Device VID=0483 PID=5750 (Serial=0000002)", "Device VID=0ABC PID=BEEF"},
       kNoUsbEntry},
      {"the processor third",
       {kMouse, otherSerial, kProcessor},
       {"USB Optical Mouse", "DEVADUVORARAZ01 (Serial=0000003)", "DEVADUVORARAZ01 (Serial=0000002)"},
       2},
  };
  // A fresh platform and link for each case, so the open record of one case never carries into the
  // next. The link reacts to SetDevices made after it exists.
  for (const auto& c : cases) {
    test::FakeUsbPlatform platform;
    UsbLink usb(platform);
    platform.SetDevices(c.devices);
    EXPECT_EQ(usb.DeviceNames(), c.names) << c.what;
    EXPECT_EQ(usb.HidListIndex(), c.index) << c.what;
    // The index is the processor's position in the list, 2 for "the processor third". Taking it
    // opens exactly that path once.
    const bool taken = c.index != kNoUsbEntry;
    EXPECT_EQ(usb.UseHid(), taken) << c.what;
    EXPECT_EQ(platform.opens, taken ? std::vector<std::string>{kProcessor.path} : std::vector<std::string>{})
        << c.what;
  }
}

TEST(UsbDeviceList, ArrivalRemovalAndChangeKeepTheirOrderAndTheHandle) {
  App();
  test::FakeUsbPlatform platform;
  UsbLink usb(platform);
  std::vector<std::string> log;
  // History lines and signals go into one log so that their relative order can be checked.
  QObject::connect(&usb, &UsbLink::History, [&](const QString& line) { log.push_back(line.toStdString()); });
  QObject::connect(&usb, &UsbLink::DevicesListed, [&] { log.push_back("listed"); });
  QObject::connect(&usb, &UsbLink::ProcessorArrived, [&] { log.push_back("processor arrived"); });
  QObject::connect(&usb, &UsbLink::ProcessorRemoved, [&] { log.push_back("processor removed"); });

  // The processor's arrival takes it at once; the change that follows keeps the handle.
  platform.SetDevices({kMouse, kProcessor});
  // Each device's arrival is logged first, then the list, then the take. The trailing "listed"
  // comes from the change after the open, which leaves the one open as it was.
  EXPECT_EQ(log, (std::vector<std::string>{"Arrival of USB Optical Mouse", "Arrival of DEVADUVORARAZ01 (Serial=0000002)",
                                           "listed", "processor arrived", "listed"}));
  EXPECT_TRUE(usb.UseHid());
  EXPECT_EQ(platform.opens.size(), 1u);

  // An unrelated device: listed anew, the processor's handle untouched.
  log.clear();
  platform.SetDevices({kKeyboard, kMouse, kProcessor});
  EXPECT_EQ(log, (std::vector<std::string>{"Arrival of Keyboard (Serial=K1)", "listed"}));
  // The keyboard is listed first, so the processor moves from index 1 to 2.
  EXPECT_EQ(usb.HidListIndex(), 2);
  EXPECT_EQ(platform.opens.size(), 1u);
  EXPECT_TRUE(platform.closes.empty());

  log.clear();
  platform.SetDevices({kKeyboard});
  // "processor removed" comes before the new list, and the handle is closed on the old path.
  EXPECT_EQ(log, (std::vector<std::string>{"Removal of USB Optical Mouse", "Removal of DEVADUVORARAZ01 (Serial=0000002)",
                                           "processor removed", "listed"}));
  EXPECT_EQ(platform.closes, std::vector<std::string>{kProcessor.path});
  EXPECT_FALSE(usb.UseHid());
  EXPECT_FALSE(usb.HasDevice());
  EXPECT_EQ(usb.HidListIndex(), kNoUsbEntry);

  // Back under another path: taken there.
  platform.SetDevices({kKeyboard, test::ProcessorDevice("hid:again")});
  // The new take opens the path the device now has, not the remembered one.
  EXPECT_EQ(platform.opens.back(), "hid:again");
  EXPECT_TRUE(usb.UseHid());
}

TEST(UsbDeviceList, AFailedOpenIsTriedAgainForAWhileThenToldWithItsError) {
  App();
  // Builds n identical open errors, which the fake platform hands out one per open.
  const auto fails = [](int n, UsbError e) { return std::deque<UsbError>(static_cast<std::size_t>(n), e); };
  const UsbError denied{EACCES, "Permission denied"};
  const UsbError busy{EBUSY, "Device or resource busy"};
  const struct {
    const char* what;
    std::deque<UsbError> errors;  // of the opens, one each; the opens after them succeed
    bool unplugAfterFirst;
    std::size_t opens;
    bool taken;
    std::vector<int> told;
  } cases[] = {
      {"the access rule comes a moment late", fails(1, denied), false, 2, true, {}},
      {"denied at every try", fails(kUsbOpenTries, denied), false, kUsbOpenTries, false, {EACCES}},
      {"held by another program", fails(kUsbOpenTries, busy), false, kUsbOpenTries, false, {EBUSY}},
      {"pulled out while tried", fails(1, denied), true, 1, false, {}},
  };
  // Each case gets a new manual clock, so NowMs counts from the first open at 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ManualClock clock;
    test::FakeUsbPlatform platform;
    UsbLink usb(platform, clock);
    std::vector<int> told;
    int taken = 0;
    QObject::connect(&usb, &UsbLink::OpenFailed, [&](const QString&, const UsbError& e) { told.push_back(e.code); });
    QObject::connect(&usb, &UsbLink::ProcessorTaken, [&] { ++taken; });
    platform.openErrors = c.errors;
    platform.SetDevices({kProcessor});
    // The first open happens within SetDevices itself, so its failure is visible at once.
    EXPECT_FALSE(usb.UseHid()) << "the first open failed";
    if (c.unplugAfterFirst) platform.SetDevices({});
    // The tries are spread over two seconds, kUsbOpenRetryMs apart; a unit pulled out is tried no more.
    if (c.unplugAfterFirst) {
      // No event is expected here, so the clock is run through the whole limit to show that no
      // retry fires.
      clock.Advance(kLimitMs);
    } else {
      EXPECT_TRUE(clock.AdvanceUntil([&] { return usb.UseHid() || !told.empty(); }, kLimitMs));
      // Example: with one denial the second open succeeds at 1 × kUsbOpenRetryMs. With
      // kUsbOpenTries failures the error is told at (kUsbOpenTries − 1) × kUsbOpenRetryMs, after
      // the last try.
      EXPECT_EQ(clock.NowMs(), static_cast<std::int64_t>(c.opens - 1) * kUsbOpenRetryMs);
    }
    // Whether the open was taken, told or abandoned, no further try may be left queued.
    EXPECT_FALSE(usb.RetryPending());
    EXPECT_EQ(platform.opens.size(), c.opens);
    EXPECT_EQ(usb.UseHid(), c.taken);
    EXPECT_EQ(taken, c.taken ? 1 : 0);
    // A unit pulled out while being tried is never told as failed.
    EXPECT_EQ(told, c.told);
  }
}

// --- Under the backend -----------------------------------------------------------------------------------------

class UsbBackend : public ::testing::Test {
 protected:
  // The port source offers one fake serial port that is always present, so a Connect without a
  // taken USB device goes to the serial link.
  void SetUp() override {
    App();
    backend.SetSerialLink(&serial);
    backend.SetUsbLink(&usb);
    backend.SetPortSource([] { return QStringList{QStringLiteral("/fake/ttyUSB0")}; });
    backend.SetPortPresence([](const QString&) { return true; });
    backend.Start();
    QObject::connect(&usb, &UsbLink::History, [this](const QString& line) { history.push_back(line.toStdString()); });
    QObject::connect(&usb, &Link::Arrived, [this](const std::string& hex) { arrived.push_back(hex); });
    QObject::connect(&usb, &UsbLink::ProcessorRemoved, [this] { log.push_back("processor removed"); });
    // The log line records the reason and whether the link was connected, so removal can be told
    // from other endings.
    QObject::connect(&backend, &DeviceBackend::LinkEnded, [this](LinkEnd why, bool was) {
      log.push_back(std::string(why == LinkEnd::DeviceRemoved ? "ended: removed" : "ended: other") +
                    (was ? " connected" : ""));
    });
    QObject::connect(&backend, &DeviceBackend::Disconnecting, [this](bool) { log.push_back("disconnecting"); });
    QObject::connect(&backend, &DeviceBackend::Disconnected, [this](bool) { log.push_back("disconnected"); });
  }
  // A connect is only queued; the replies that complete it come through Deliver.
  void Connect() {
    ASSERT_EQ(backend.Connect(), VerbResult::Queued);
  }
  // Splits the frame exactly as the processor would, header report first.
  void Deliver(const Bytes& frame) {
    for (const Bytes& r : ReplyReports(frame)) platform.Deliver(r);
  }
  // rfind with position 0 matches only at the start, so this counts lines that begin with the
  // prefix.
  std::size_t Count(const std::string& prefix) const {
    return static_cast<std::size_t>(std::count_if(history.begin(), history.end(),
                                                  [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }

  // Members are built in declaration order: the clock and platform must come before the USB link
  // and backend that take them.
  test::ManualClock clock;
  test::FakeLink serial;
  test::FakeUsbPlatform platform;
  UsbLink usb{platform, clock};
  DeviceBackend backend{clock};
  std::vector<std::string> history;
  std::vector<std::string> arrived;
  std::vector<std::string> log;
};

TEST_F(UsbBackend, ConnectUsesTheTakenDeviceAndDisconnectKeepsIt) {
  platform.SetDevices({kProcessor});
  ASSERT_TRUE(backend.UsbInUse());
  Connect();
  // With the USB device taken, the connect uses it and the serial fake stays unopened.
  EXPECT_TRUE(serial.opened.empty());  // no serial port is opened
  EXPECT_EQ(backend.Ports().PortNumber, kPortHid);
  EXPECT_TRUE(usb.IsOpen());
  ASSERT_EQ(platform.written.size(), 1u);
  const UsbReport& query = platform.written[0];
  // Report byte 0 is the report number, always 0 here, and the first frame follows it.
  EXPECT_EQ(query[0], 0);
  EXPECT_EQ(ReportData(query, 1, 13), QueryCurrentBlock(0));
  // The history shows every byte of the report: "W 00", two blanks, 64 bytes each with a blank.
  EXPECT_EQ(history.back().substr(0, 42), "W 00  A5 A5 A5 00 A2 00 28 00 00 00 8A AA ");
  // "W 00" plus two blanks is 6 characters; each of the 64 data bytes adds "XX ", so 6 + 192 =
  // 198.
  EXPECT_EQ(history.back().size(), 6u + 64u * 3u);

  // Disconnect closes the link but keeps the device handle. The reconnect reuses it without a
  // second open and sends a second query.
  backend.Disconnect(true);
  EXPECT_FALSE(backend.LinkOpen());
  EXPECT_FALSE(usb.IsOpen());
  EXPECT_TRUE(usb.UseHid());
  EXPECT_TRUE(platform.closes.empty());
  Connect();
  EXPECT_EQ(platform.opens.size(), 1u);
  EXPECT_EQ(platform.written.size(), 2u);
}

TEST_F(UsbBackend, AReportKeepsWhatTheEarlierFrameLeftBehindTheNewOne) {
  platform.SetDevices({kProcessor});
  Connect();
  const Bytes longFrame = BuildFrame(0, 0xA1, 0, 0x10, 0, Bytes(20, 0x11));  // 32 bytes
  ASSERT_TRUE(test::BackendProbe(backend).Transmit(longFrame));
  ASSERT_TRUE(test::BackendProbe(backend).Transmit(QueryStatus(0)));
  const UsbReport& r = platform.written.back();
  EXPECT_EQ(ReportData(r, 1, 13), QueryStatus(0));
  // Worked through: the 12-byte status query overwrites report bytes 1..12. The long frame's bytes
  // 12..31 survive at 13..32, and 33..64 stay zero from the start.
  EXPECT_EQ(ReportData(r, 13, 33), Bytes(longFrame.begin() + 12, longFrame.end()));
  EXPECT_EQ(ReportData(r, 33, 65), Bytes(32, 0));
  // The backend's kept report buffer is the very one written.
  EXPECT_EQ(backend.HidReport(), r);
}

TEST_F(UsbBackend, RepliesAreReassembledForTheParser) {
  int status = -1;
  int applied = 0;
  QObject::connect(&backend, &DeviceBackend::StatusReceived, [&](const StatusReply& s) { status = s.attenuationDb; });
  QObject::connect(&backend, &DeviceBackend::ModelApplied, [&] { ++applied; });
  platform.SetDevices({kProcessor});
  Connect();

  // A first report without the sync is dropped.
  platform.Deliver(Bytes{0x12, 0x34, 0x56});
  EXPECT_TRUE(arrived.empty());
  EXPECT_FALSE(usb.Assembly().Collecting());

  // A status reply: 20 header characters and 8 x 2 + 4 from the data report.
  Deliver(StatusFrame(7));
  // 40 characters: 20 from the header report's first ten bytes, 20 from the ten bytes of the data
  // report.
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0], ToHexText(StatusFrame(7)));
  EXPECT_EQ(arrived[0].size(), 40u);
  EXPECT_EQ(status, 7);

  // A group block: five whole data reports and four characters of the sixth, 664 in all. The connect goes on.
  const Bytes block = NeutralBlock();
  const auto reports = ReplyReports(block);
  ASSERT_EQ(reports.size(), 7u);
  // Nothing arrives before the last report. After the header and five data reports, Pieces reads
  // 5.
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) platform.Deliver(reports[i]);
  EXPECT_EQ(arrived.size(), 1u);
  EXPECT_EQ(usb.Assembly().Pieces(), 5);
  platform.Deliver(reports.back());
  ASSERT_EQ(arrived.size(), 2u);
  EXPECT_EQ(arrived[1], test::NeutralBlockText());
  // Applying the block moves the connect on, and the next request out is the group-names query.
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(ReportData(platform.written.back(), 1, 13), QueryGroupNames(0));
}

TEST_F(UsbBackend, EveryReceptionEndsAPartlyAssembledReply) {
  platform.SetDevices({kProcessor});
  Connect();
  const auto reports = ReplyReports(NeutralBlock());
  platform.Deliver(reports[0]);
  platform.Deliver(reports[1]);
  ASSERT_TRUE(usb.Assembly().Collecting());
  // A reception arriving by another path drops the half-built reply and its text.
  backend.Receive(ToHexText(StatusFrame(3)));
  EXPECT_FALSE(usb.Assembly().Collecting());
  EXPECT_TRUE(usb.Assembly().Text().empty());
  // The rest of the interrupted reply has no sync: dropped, report by report.
  for (std::size_t i = 2; i < reports.size(); ++i) platform.Deliver(reports[i]);
  EXPECT_TRUE(arrived.empty());
}

TEST_F(UsbBackend, RemovalWhileLinkedWarnsFirstThenDisconnects) {
  platform.SetDevices({kMouse, kProcessor});
  Connect();
  platform.SetDevices({kMouse});
  // The link is ended and disconnected before the processor's removal is signalled.
  EXPECT_EQ(log, (std::vector<std::string>{"ended: removed connected", "disconnecting", "disconnected",
                                           "processor removed"}));
  EXPECT_EQ(backend.State(), ConnectionState::Disconnected);
  EXPECT_FALSE(backend.LinkOpen());
  EXPECT_FALSE(backend.UsbInUse());
  EXPECT_EQ(platform.closes.size(), 1u);

  // Unplugged while not linked: nothing to end.
  log.clear();
  // Plugged in and out while not connected, only the removal shows.
  platform.SetDevices({kMouse, kProcessor});
  platform.SetDevices({kMouse});
  EXPECT_EQ(log, std::vector<std::string>{"processor removed"});
}

TEST_F(UsbBackend, WriteAndReadErrorsAreOnlyLogged) {
  platform.SetDevices({kProcessor});
  Connect();
  // The code is logged in hex: 110 appears as "6E".
  platform.writeResults = {UsbError{110, "Connection timed out"}};
  EXPECT_FALSE(test::BackendProbe(backend).Transmit(QueryStatus(0)));
  EXPECT_EQ(history.back(), "WRITE ERROR: Connection timed out (6E)");
  EXPECT_EQ(backend.SendFailures(), 1);
  platform.FailRead({5, "Input/output error"});
  EXPECT_EQ(history.back(), "READ ERROR: Input/output error (5)");
  // The link stays as it was; the next frame goes out.
  EXPECT_TRUE(backend.LinkOpen());
  // The state stays Connecting: no reply came, and an error alone ends nothing.
  EXPECT_EQ(backend.State(), ConnectionState::Connecting);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(test::BackendProbe(backend).Transmit(QueryStatus(0)));
  EXPECT_EQ(history.back().substr(0, 6), "W 00  ");
}

TEST_F(UsbBackend, AnUploadBodyGoesAsSixReportsAndStopsAtAFailedWrite) {
  // The payload is 320 bytes and two more follow it, 322 in all. That is five full 64-byte reports
  // and 2 bytes for a sixth.
  std::array<std::uint8_t, kUsbBlockBodySize> body{};
  for (std::size_t i = 0; i < 320; ++i) body[i] = static_cast<std::uint8_t>(i * 7 + 1);
  body[320] = 0x5C;
  body[321] = 0xAA;
  platform.SetDevices({kProcessor});
  Connect();
  const std::size_t before = platform.written.size();
  ASSERT_TRUE(test::BackendProbe(backend).TransmitBlockBody(body));
  ASSERT_EQ(platform.written.size(), before + 6);
  for (std::size_t k = 0; k < 5; ++k) {
    const UsbReport& r = platform.written[before + k];
    EXPECT_EQ(r[0], 0) << k;
    EXPECT_EQ(ReportData(r, 1, 65), Bytes(body.begin() + 64 * k, body.begin() + 64 * (k + 1))) << k;
  }
  const UsbReport& sixth = platform.written[before + 5];
  EXPECT_EQ(ReportData(sixth, 0, 3), (Bytes{0x00, 0x5C, 0xAA}));
  // The sixth report's bytes 3..64 still hold the fifth report's body bytes 258..319, because only
  // two new bytes were staged.
  EXPECT_EQ(ReportData(sixth, 3, 65), Bytes(body.begin() + 256 + 2, body.begin() + 320));  // the fifth's leftovers
  // The whole body counts as the last frame sent.
  EXPECT_EQ(backend.TxFrame(), Bytes(body.begin(), body.end()));
  // One line for the connect query plus one for each of the six body reports.
  EXPECT_EQ(Count("W 00  "), 1u + 6u);

  // The third report fails: logged, and nothing more is sent.
  platform.writeResults = {std::nullopt, std::nullopt, UsbError{5, "Input/output error"}};
  const std::size_t tried = platform.attempted.size();
  EXPECT_FALSE(test::BackendProbe(backend).TransmitBlockBody(body));
  // Exactly three attempts: the failure stops the rest of the body.
  EXPECT_EQ(platform.attempted.size(), tried + 3);
  EXPECT_EQ(history.back(), "WRITE ERROR: Input/output error (5)");
  // Only the two successful writes get "W 00" lines; the failed one is logged as a write error.
  EXPECT_EQ(Count("W 00  "), 1u + 6u + 2u);

  // On the serial link the body is one write.
  platform.SetDevices({});
  Connect();
  ASSERT_TRUE(test::BackendProbe(backend).TransmitBlockBody(body));
  EXPECT_EQ(serial.written.back(), ToHexText(body));
}

// Writes that keep failing are only logged; the no-answer watchdog ends the link two seconds after the first poll
// that went unanswered, and the device stays taken.
TEST_F(UsbBackend, FailingWritesEndTheLinkByTheWatchdogAndTheDeviceStaysTaken) {
  platform.SetDevices({kProcessor});
  Connect();
  // The group block and a 400-byte names reply (area 0x26) complete the connect.
  Deliver(NeutralBlock());
  Deliver(BuildFrame(0, 0x52, 0, 0x26, 0, Bytes(400, 0)));
  ASSERT_EQ(backend.State(), ConnectionState::Connected);
  std::int64_t firstPoll = -1;
  std::int64_t endedAt = -1;
  // Records the time of the first failed status poll, the watchdog's starting point.
  QObject::connect(&backend, &DeviceBackend::SendFailed, [&] {
    if (firstPoll < 0 && backend.TxFrame() == QueryStatus(0)) firstPoll = clock.NowMs();
  });
  QObject::connect(&backend, &DeviceBackend::LinkEnded, [&] { endedAt = clock.NowMs(); });
  // Enough failures to cover every write until the watchdog ends the link.
  for (int i = 0; i < 100; ++i) platform.writeResults.push_back(UsbError{5, "Input/output error"});
  ASSERT_TRUE(clock.AdvanceUntil([&] { return endedAt >= 0; }, kLimitMs));
  EXPECT_GE(Count("WRITE ERROR: Input/output error (5)"), 2u);
  ASSERT_GE(firstPoll, 0);
  EXPECT_EQ(endedAt - firstPoll, Info(TimerId::intimer).intervalMs);
  EXPECT_EQ(log, (std::vector<std::string>{"disconnecting", "disconnected", "ended: other connected"}));
  EXPECT_FALSE(backend.LinkOpen());
  // The link ends but the device handle is kept: nothing is closed.
  EXPECT_TRUE(backend.UsbInUse()) << "the device stays taken";
  EXPECT_TRUE(platform.closes.empty());
}

TEST_F(UsbBackend, AnOpenNeverAllowedIsToldOnceLoggedEachTimeAndLeavesTheSerialPort) {
  std::vector<std::string> failed;
  QObject::connect(&usb, &UsbLink::OpenFailed,
                   [&](const QString& path, const UsbError& e) {
                     failed.push_back(path.toStdString() + " " + e.message);
                   });
  // Every open fails with Permission denied.
  platform.refuseOpen = true;
  platform.SetDevices({kProcessor});
  // A device that cannot be opened is still listed, at index 0.
  EXPECT_EQ(usb.HidListIndex(), 0);
  EXPECT_FALSE(usb.UseHid());
  ASSERT_TRUE(clock.AdvanceUntil([&] { return !failed.empty(); }, kLimitMs));
  EXPECT_EQ(platform.opens.size(), static_cast<std::size_t>(kUsbOpenTries));
  // EACCES is 13, logged as "D".
  EXPECT_EQ(Count("OPEN ERROR: Permission denied (D)"), static_cast<std::size_t>(kUsbOpenTries));
  // A later change tries once more and logs it, but tells nothing more.
  platform.SetDevices({kProcessor, kMouse});
  // One more open on the change is logged, but OpenFailed is not emitted again.
  EXPECT_EQ(Count("OPEN ERROR: "), kUsbOpenTries + 1u);
  EXPECT_EQ(failed, std::vector<std::string>{"hid:processor Permission denied"});
  // The connect goes to the serial port.
  Connect();
  EXPECT_EQ(serial.opened.size(), 1u);
}

TEST_F(UsbBackend, PulledOutAndPluggedInAgainBetweenTwoLooksItEndsTheLinkAndIsOpenedAnew) {
  std::vector<std::string> order;
  QObject::connect(&usb, &UsbLink::History, [&](const QString& line) { order.push_back(line.toStdString()); });
  platform.SetDevices({kMouse, kProcessor});
  Connect();
  UsbDeviceInfo again = kProcessor;
  // Only the node differs. That alone makes the same device count as removed and arrived again.
  again.node = "new node";  // same path, serial number and interface
  order.clear();
  platform.SetDevices({kMouse, again});
  EXPECT_EQ(order, (std::vector<std::string>{"Removal of DEVADUVORARAZ01 (Serial=0000002)",
                                             "Arrival of DEVADUVORARAZ01 (Serial=0000002)"}));
  EXPECT_EQ(log, (std::vector<std::string>{"ended: removed connected", "disconnecting", "disconnected",
                                           "processor removed"}));
  // The dead handle went and a new one was opened.
  EXPECT_EQ(platform.closes, std::vector<std::string>{kProcessor.path});
  // A second open on the same path follows the close of the dead handle.
  EXPECT_EQ(platform.opens, (std::vector<std::string>{kProcessor.path, kProcessor.path}));
  EXPECT_TRUE(backend.UsbInUse());
  Connect();
  EXPECT_EQ(ReportData(platform.written.back(), 1, 13), QueryCurrentBlock(0));
}

TEST_F(UsbBackend, TheUsbLinkIsHeldWhileTheSerialLinkIsOpenOrASearchRuns) {
  // With nothing on USB, the connect opens the serial port.
  Connect();  // serial: nothing on USB yet
  ASSERT_EQ(serial.opened.size(), 1u);
  platform.SetDevices({kProcessor});
  EXPECT_EQ(usb.HidListIndex(), 0);  // listed
  // Held: the processor is listed but not opened while the serial link is open.
  EXPECT_TRUE(platform.opens.empty());
  EXPECT_FALSE(backend.UsbInUse());
  ASSERT_TRUE(test::BackendProbe(backend).Transmit(QueryStatus(0)));
  EXPECT_EQ(serial.written.back(), ToHexText(QueryStatus(0)));
  // Its removal does not touch the serial link.
  platform.SetDevices({});
  EXPECT_TRUE(backend.LinkOpen());
  // Removal of a device that was never taken cannot end the serial link.
  EXPECT_EQ(std::count(log.begin(), log.end(), "ended: removed connected"), 0);

  platform.SetDevices({kProcessor});
  // The disconnect ends the hold, and the listed processor is opened then.
  backend.Disconnect(true);  // the hold ends: the device is taken
  EXPECT_EQ(platform.opens, std::vector<std::string>{kProcessor.path});
  EXPECT_TRUE(backend.UsbInUse());

  platform.SetDevices({});
  // A running search holds the USB link in the same way; the take comes once the search stops.
  test::BackendProbe(backend).SetSearchRunning(true);
  platform.SetDevices({kProcessor});
  EXPECT_FALSE(backend.UsbInUse());
  test::BackendProbe(backend).SetSearchRunning(false);
  EXPECT_TRUE(backend.UsbInUse());
}

}  // namespace
}  // namespace k7310
