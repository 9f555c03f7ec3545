// The program on USB: the real window, offscreen, with the processor simulated behind the simulated HID library
// (linked in place of the system's). The program's own HID code runs unchanged: its watcher lists the devices, its
// reader takes the input reports, its writes are the 65-byte buffers recorded here. Every wait is on a condition
// under a generous limit; where a test shows that something does NOT happen, it waits for the program to have gone
// on working meanwhile (the watcher looked again, polls were answered), never for a time.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

#include "tests/support/backend_probe.h"
#include "app/device_view.h"
#include "kit/button_color.h"
#include "kit/ui_text.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"
#include "sim/hidapi/sim_usb_control.h"
#include "tests/e2e/rig.h"
#include "tests/support/wire_frames.h"
#include "texts/texts.h"

namespace k7310::test {
namespace {

using Report = std::vector<std::uint8_t>;
namespace usb = sim::usb;

const QString kProcessorName = QStringLiteral("DEVADUVORARAZ01 (Serial=0000002)");
// Generous: a loaded two-core machine must not fail a wait that holds a moment later.
constexpr int kLimitMs = 20000;

// Waits until the watcher has listed the devices `looks` more times: the program has run on meanwhile.
void WaitForLooks(int looks) {
  const int from = usb::Counts().enumerations;
  ASSERT_TRUE(WaitUntil([&] { return usb::Counts().enumerations >= from + looks; }, kLimitMs));
}

// The USB link's threads running in this process now: the device watcher and the reader of a taken device.
int UsbThreads() {
  int n = 0;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("k7310-usb-")) ++n;
  }
  return n;
}

QStringList History(const TForm1& form) {
  QStringList lines;
  for (int i = 0; i < form.HistoryListBox->count(); ++i) lines << form.HistoryListBox->item(i)->text();
  return lines;
}

bool HistoryHas(const TForm1& form, const QString& line) { return History(form).contains(line); }

// The editing panels and boxes beside the strip that show, by name.
QStringList OpenPanels(const TForm1& f) {
  QStringList open;
  for (const QWidget* w : std::initializer_list<const QWidget*>{f.RzGroupBox8, f.RzGroupBox5, f.RzGroupBox6,
                                                               f.RzGroupBox7, f.RzGroupBox13, f.RzGroupBox2,
                                                               f.RzGroupBox16, f.rzgrpbx_btl, f.RzGroupBox12})
    if (w->isVisible()) open << w->objectName();
  return open;
}

// The frame a report carries: its header's length says how far it reaches.
std::size_t FrameLength(const Report& r) {
  if (r.size() < 11) return 0;
  return std::min<std::size_t>(64, 12 + (static_cast<std::size_t>(r[9]) << 8 | r[10]));
}

// Bytes from spaced hex text ("A5 A5 A5 ...").
Bytes Hex(QString text) {
  Bytes bytes;
  EXPECT_TRUE(ParseHexText(text.remove(QLatin1Char(' ')).toStdString(), bytes)) << text.toStdString();
  return bytes;
}

bool StartsWithFrame(const Report& r, const Bytes& frame) {
  return r.size() == kUsbReportSize && r[0] == 0 && std::equal(frame.begin(), frame.end(), r.begin() + 1);
}

class UsbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    usb::Reset(1);
  }
  void TearDown() override {
    rig_.reset();
    // Every thread of the USB link is gone with the program's window.
    EXPECT_TRUE(WaitUntil([&] { return UsbThreads() == 0; }, kLimitMs)) << UsbThreads() << " USB threads left";
    EXPECT_EQ(usb::OverlappingCalls(), 0) << "two calls on one device handle overlapped";
    usb::Reset(1);
  }

  // The program starts with the processor plugged in (and no serial port): taken at once, no start-up sweep.
  Rig& StartTaken() {
    usb::Plug(true);
    rig_ = std::make_unique<Rig>(QStringList{});
    EXPECT_TRUE(WaitUntil([&] { return rig_->form.GroupBox1->isVisible(); }, kLimitMs));
    EXPECT_TRUE(rig_->app.backend.UsbInUse());
    return *rig_;
  }
  void ConnectOverUsb(Rig& rig) {
    ASSERT_TRUE(WaitUntil([&] { return rig.form.GroupBox2->Button3->isEnabled(); }, kLimitMs));
    rig.ConnectAndPoll();
    ASSERT_TRUE(rig.Connected());
  }

  std::unique_ptr<Rig> rig_;
};

TEST_F(UsbTest, TakenAtStartItConnectsWithoutAPortAndEveryFrameIsAWholeReport) {
  usb::WithBus([](sim::Bus& bus) {
    bus.Units()[0].FixTemperatureRaw(sim::kTempRawMax);
    bus.Units()[0].SetAttenuationDb(7);
  });
  Rig& rig = StartTaken();
  TForm1& f = rig.form;
  // No sweep: the window is shown at once, and no panel opens unasked (the EQ box came up empty before).
  EXPECT_TRUE(f.RzGroupBox3->isHidden());
  EXPECT_EQ(OpenPanels(f), QStringList{});
  EXPECT_EQ(f.Panels.PanelKind, Panel::kNone);
  ASSERT_EQ(f.DevListBox->count(), 1);
  EXPECT_EQ(f.DevListBox->item(0)->text(), kProcessorName);
  EXPECT_EQ(rig.app.usb.HidListIndex(), 0);
  EXPECT_EQ(f.lbl_usbhid->text(), QStringLiteral("已接上设备."));
  EXPECT_EQ(History(f).value(0), QStringLiteral("Arrival of ") + kProcessorName);
  EXPECT_FALSE(f.GroupBox2->RzComboBox1->isEnabled());
  EXPECT_FALSE(f.GroupBox2->RzComboBox6->isEnabled());

  ConnectOverUsb(rig);
  EXPECT_EQ(rig.app.backend.Ports().PortNumber, kPortHid);
  EXPECT_TRUE(WaitUntil([&] { return f.GroupBox3->RzLabel32->text() == QStringLiteral("7 dB"); }, kLimitMs));
  EXPECT_EQ(OpenPanels(f), QStringList{}) << "a panel opened with the connect";
  EXPECT_EQ(f.GroupBox3->RzLabel29->text(), TemperatureReadout(30));
  EXPECT_EQ(f.GroupBox3->RzLabel29->text(), QStringLiteral("<=10 °C"));
  EXPECT_GT(f.GroupBox2->RzGroupBox4->RzComboBox10->count(), 0) << "the names came back whole";

  const auto reports = usb::WrittenReports();
  ASSERT_GE(reports.size(), 3u);
  EXPECT_TRUE(StartsWithFrame(reports[0], QueryCurrentBlock(0)));
  EXPECT_TRUE(StartsWithFrame(reports[1], QueryGroupNames(0)));
  EXPECT_TRUE(StartsWithFrame(reports.back(), QueryStatus(0)));
  for (const Report& r : reports) ASSERT_EQ(r.size(), kUsbReportSize);
  // Every report is logged as written.
  UsbReport first{};
  std::copy(reports[0].begin(), reports[0].end(), first.begin());
  EXPECT_TRUE(HistoryHas(f, QString::fromStdString(WrittenReportLine(first))));
}

TEST_F(UsbTest, AChannelEditLeavesAsAReportAndTheNextFrameKeepsItsTail) {
  Rig& rig = StartTaken();
  ConnectOverUsb(rig);
  usb::ClearWrittenReports();
  ChannelStrip& strip = *rig.form.GroupBox1;
  ASSERT_EQ(rig.app.backend.Session().model.OutOn[1], 1);
  strip.RzButton52->click();  // Mid mute
  // The model and the button follow the click at once.
  EXPECT_EQ(rig.app.backend.Session().model.OutOn[1], 0);
  EXPECT_EQ(ButtonColor(strip.RzButton52), kButtonRed);
  // The Mid channel's settings record (address 01 00): gain index C8, output off (00), no delay, polarity 00.
  const Bytes mute = Hex("A5 A5 A5 00 A1 00 01 00 00 08 C8 00 00 00 00 00 00 00 60 AA");
  ASSERT_EQ(mute.size(), 20u);
  std::size_t at = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto reports = usb::WrittenReports();
        for (std::size_t i = 0; i + 1 < reports.size(); ++i)
          if (StartsWithFrame(reports[i], mute)) {
            at = i;
            return true;
          }
        return false;
      },
      kLimitMs))
      << "the mute frame and one frame after it";
  // Every report is the one before it with the new frame written over its front: behind a shorter frame, the
  // report still holds the longer frame's bytes.
  const auto shorterFollows = [&] {
    const auto r = usb::WrittenReports();
    for (std::size_t i = at + 1; i < r.size(); ++i)
      if (FrameLength(r[i]) < FrameLength(r[i - 1])) return true;
    return false;
  };
  ASSERT_TRUE(WaitUntil(shorterFollows, kLimitMs)) << "a poll after the 20-byte frames";
  const auto reports = usb::WrittenReports();
  int shorterAfterLonger = 0;
  for (std::size_t i = 1; i < reports.size(); ++i) {
    const std::size_t n = FrameLength(reports[i]);
    EXPECT_TRUE(std::equal(reports[i].begin() + 1 + static_cast<std::ptrdiff_t>(n), reports[i].end(),
                           reports[i - 1].begin() + 1 + static_cast<std::ptrdiff_t>(n)))
        << "report " << i;
    if (n < FrameLength(reports[i - 1])) ++shorterAfterLonger;
  }
  EXPECT_GT(shorterAfterLonger, 0);
  // The unit took the frame.
  bool taken = false;
  usb::WithBus([&](sim::Bus& bus) {
    for (const sim::LogEntry& e : bus.Log())
      if (e.kind == sim::Traffic::Rx && e.bytes == mute) taken = true;
  });
  EXPECT_TRUE(taken);
}

TEST_F(UsbTest, AUnitUnderAnotherIdAnswersShowsItsIdAndTakesAnUploadInSevenReports) {
  usb::Reset(4);
  Rig& rig = StartTaken();
  TForm1& f = rig.form;
  ConnectOverUsb(rig);
  // Alone on its link, the unit answers the index it is asked under; its settings reply names its own ID, which the
  // device-ID list and the ID edit then show. The window goes on asking under the index it has.
  ASSERT_TRUE(WaitUntil([&] { return f.GroupBox2->RzComboBox6->currentIndex() == 3; }, kLimitMs));
  EXPECT_EQ(f.GroupBox2->RzEdit2->text(), QStringLiteral("4"));
  EXPECT_EQ(rig.app.backend.Session().DeviceIndex, 0);

  // A group upload: the header as one report, then the body as six, the last with the checksum and the end byte.
  DeviceBackend& backend = rig.app.backend;
  // The poll and the scan stop; a send under way ends (its resume would start them again: they are stopped anew
  // until neither the send nor the resume is pending).
  ASSERT_TRUE(WaitUntil(
      [&] {
        test::BackendProbe(backend).SetTimer(TimerId::Timer1, false);
        test::BackendProbe(backend).SetTimer(TimerId::sendTimer, false);
        return !backend.Timer(TimerId::Timer7).Enabled() && !backend.Timer(TimerId::Timer4).Enabled();
      },
      kLimitMs));
  const sim::GroupPayload group = sim::DefaultStoredGroup(7);
  const Bytes frame = BuildFrame(0, frame_type::kWrite, 0, area::kActiveGroup, 0, group);
  usb::ClearWrittenReports();
  ASSERT_TRUE(test::BackendProbe(backend).Transmit(Bytes(frame.begin(), frame.begin() + kHeaderSize)));
  Pump(100);
  ASSERT_TRUE(test::BackendProbe(backend).TransmitBlockBody(std::span<const std::uint8_t, kUsbBlockBodySize>(frame.data() + kHeaderSize, kUsbBlockBodySize)));
  const auto reports = usb::WrittenReports();
  ASSERT_EQ(reports.size(), 7u);
  EXPECT_TRUE(StartsWithFrame(reports[1], Bytes(frame.begin() + 10, frame.begin() + 74)));
  EXPECT_EQ(reports[6][1], frame[330]);
  EXPECT_EQ(reports[6][2], kEnd);
  EXPECT_TRUE(std::equal(reports[6].begin() + 3, reports[6].end(), reports[5].begin() + 3));
  bool uploaded = false;
  ASSERT_TRUE(WaitUntil(
      [&] {
        usb::WithBus([&](sim::Bus& bus) { uploaded = bus.Units()[0].ActiveSet() == group; });
        return uploaded;
      },
      kLimitMs));
}

// Alone on its link the unit answers under whatever index it is asked, and a settings write gives it the ID the
// write carries. A threshold change must therefore carry the unit's own ID, which its settings reply names; until
// that reply has come, the threshold is kept in the model only.
TEST_F(UsbTest, AThresholdChangeKeepsTheUnitsOwnIdAndWaitsForItsSettingsReply) {
  usb::Reset(4);
  Rig& rig = StartTaken();
  TForm1& f = rig.form;
  const DeviceSession& s = rig.app.backend.Session();
  const auto pick = [&f](int item) {
    f.RzGroupBox13->RzComboBox9->setCurrentIndex(item);
    emit f.RzGroupBox13->RzComboBox9->activated(item);
  };
  // A settings write (type A1, area 21) in a report, and the ID it carries.
  const auto settingsWrites = [] {
    std::vector<int> ids;
    for (const Report& r : usb::WrittenReports())
      if (r.size() == kUsbReportSize && r[5] == 0xA1 && r[7] == 0x21) ids.push_back(r[14]);
    return ids;
  };
  ASSERT_TRUE(WaitUntil([&] { return f.GroupBox2->Button3->isEnabled(); }, kLimitMs));
  rig.ClickConnect();
  ASSERT_TRUE(rig.app.backend.LinkOpen());
  pick(7);
  EXPECT_EQ(s.model.TempThreshold, 7);
  EXPECT_FALSE(s.commandSlots.IsPending(kDeviceSettingsSlot));
  // The settings reply names ID 4.
  ASSERT_TRUE(WaitUntil([&] { return f.GroupBox2->RzComboBox6->currentIndex() == 3; }, kLimitMs));
  rig.AwaitPolls(1);
  EXPECT_TRUE(settingsWrites().empty()) << "a settings write went out before the unit named its ID";

  usb::ClearWrittenReports();
  pick(10);
  // To index 0: last loaded group 1, settings 0 and 0, the unit's own ID 4, threshold 10 (0A).
  const std::string write = "A5A5A500A10021000008" "0100000400" "0A0000" "87AA";
  EXPECT_EQ(write, wire::Frame(0, wire::kWrite, 0, 0x21, 0, wire::DeviceSettingsRecord(1, 0, 0, 4, 10)));
  Bytes frame;
  ASSERT_TRUE(ParseHexText(write, frame));
  EXPECT_TRUE(WaitUntil([&] {
    const auto reports = usb::WrittenReports();
    return std::any_of(reports.begin(), reports.end(), [&](const Report& r) { return StartsWithFrame(r, frame); });
  }, kLimitMs));
  int threshold = -1, id = -1;
  ASSERT_TRUE(WaitUntil([&] {
    usb::WithBus([&](sim::Bus& bus) {
      threshold = bus.Units()[0].Settings().TempThreshold;
      id = bus.Units()[0].Id();
    });
    return threshold == 10;
  }, kLimitMs));
  EXPECT_EQ(id, 4);
  EXPECT_EQ(settingsWrites(), std::vector<int>{4});
  // The unit goes on answering the polls.
  rig.AwaitPolls(2);
  EXPECT_TRUE(rig.Connected());
}

TEST_F(UsbTest, UnpluggedWhileLinkedItWarnsAndDisconnectsAndPluggedBackItIsTakenButNotConnected) {
  Rig& rig = StartTaken();
  TForm1& f = rig.form;
  ConnectOverUsb(rig);
  EXPECT_EQ(UsbThreads(), 2) << "the watcher and the reader";
  usb::Plug(false);
  ASSERT_TRUE(WaitUntil([&] { return rig.warning.isVisible(); }, kLimitMs)) << "the removal was not noticed";
  EXPECT_EQ(rig.app.backend.State(), ConnectionState::Disconnected);
  EXPECT_FALSE(rig.Connected());
  EXPECT_FALSE(rig.app.backend.LinkOpen());
  EXPECT_FALSE(rig.app.backend.UsbInUse());
  EXPECT_EQ(f.lbl_usbhid->text(), QStringLiteral("已移除设备."));
  EXPECT_TRUE(HistoryHas(f, QStringLiteral("Removal of ") + kProcessorName));
  EXPECT_EQ(f.DevListBox->count(), 0);
  EXPECT_EQ(rig.app.usb.HidListIndex(), kNoUsbEntry);
  EXPECT_TRUE(f.GroupBox2->RzComboBox1->isEnabled());
  EXPECT_TRUE(f.GroupBox2->RzComboBox6->isEnabled());
  // The reader of the removed device is gone; the watcher stays.
  EXPECT_TRUE(WaitUntil([&] { return UsbThreads() == 1; }, kLimitMs)) << UsbThreads();

  rig.warning.close();
  usb::ClearWrittenReports();
  usb::Plug(true);
  ASSERT_TRUE(WaitUntil([&] { return rig.app.backend.UsbInUse(); }, kLimitMs));
  EXPECT_FALSE(f.GroupBox2->RzComboBox1->isEnabled());
  EXPECT_TRUE(WaitUntil([&] { return UsbThreads() == 2; }, kLimitMs)) << UsbThreads();
  // No reconnection of its own: nothing is written until the user connects, however often the watcher looks.
  WaitForLooks(4);
  EXPECT_FALSE(rig.Connected());
  EXPECT_TRUE(usb::WrittenReports().empty());
  ConnectOverUsb(rig);
  EXPECT_TRUE(StartsWithFrame(usb::WrittenReports().front(), QueryCurrentBlock(0)));
}

TEST_F(UsbTest, PulledOutAndPluggedInAgainBetweenTwoLooksItIsNoticedAndTakenAnew) {
  Rig& rig = StartTaken();
  TForm1& f = rig.form;
  ConnectOverUsb(rig);
  // The watcher's next look finds the same path, serial number and interface, on a new node.
  usb::Replug();
  ASSERT_TRUE(WaitUntil([&] { return rig.warning.isVisible(); }, kLimitMs)) << "the new node was not noticed";
  EXPECT_FALSE(rig.Connected());
  const QStringList history = History(f);
  const auto removal = history.indexOf(QStringLiteral("Removal of ") + kProcessorName);
  ASSERT_GE(removal, 0);
  EXPECT_GT(history.indexOf(QStringLiteral("Arrival of ") + kProcessorName, removal), removal) << "removal first";
  // Taken again on a new handle, which works: a connect gets its answers.
  ASSERT_TRUE(WaitUntil([&] { return rig.app.backend.UsbInUse(); }, kLimitMs));
  EXPECT_EQ(usb::OpenHandles(), 1);
  rig.warning.close();
  usb::ClearWrittenReports();
  const auto writeErrors = [&] { return History(f).filter(QStringLiteral("WRITE ERROR")).size(); };
  const auto before = writeErrors();
  ConnectOverUsb(rig);
  EXPECT_TRUE(StartsWithFrame(usb::WrittenReports().front(), QueryCurrentBlock(0)));
  EXPECT_EQ(writeErrors(), before);
}

TEST_F(UsbTest, TheSearchAndTheBroadcastModeAreRefusedOnUsb) {
  Rig& rig = StartTaken();
  TForm1& f = rig.form;
  rig.form.GroupBox3->Button8->click();  // search device id
  EXPECT_FALSE(rig.app.backend.SearchRunning());
  EXPECT_TRUE(f.RzGroupBox3->isHidden());
  EXPECT_TRUE(f.GroupBox1->isVisible());
  EXPECT_EQ(OpenPanels(f), QStringList{});
  rig.dialogs.ExpectMessage(QStringLiteral("USB MODE.Can not enter brocast mode."));
  f.GroupBox2->RzButton8->click();
  EXPECT_NE(rig.app.backend.Session().DeviceIndex, kBroadcastIndex);
  EXPECT_FALSE(rig.dialogs.Pending());
  WaitForLooks(2);
  EXPECT_TRUE(usb::WrittenReports().empty()) << "nothing was sent for either";
}

TEST_F(UsbTest, ReadAndWriteErrorsAreOnlyLogged) {
  Rig& rig = StartTaken();
  TForm1& f = rig.form;
  ConnectOverUsb(rig);
  usb::InjectReadError(5);
  ASSERT_TRUE(
      WaitUntil([&] { return HistoryHas(f, QStringLiteral("READ ERROR: Input/output error (5)")); }, kLimitMs));
  // A read error alone ends nothing: the polls go on being answered, for longer than the no-answer watchdog waits
  // (five status replies of two reports each, 500 ms apart).
  const int read = usb::Counts().reportsRead;
  ASSERT_TRUE(WaitUntil([&] { return usb::Counts().reportsRead >= read + 10; }, kLimitMs));
  EXPECT_TRUE(rig.Connected());
  EXPECT_FALSE(rig.warning.isVisible());

  usb::FailNextWrites(1000, 5);
  ASSERT_TRUE(
      WaitUntil([&] { return HistoryHas(f, QStringLiteral("WRITE ERROR: Input/output error (5)")); }, kLimitMs));
  EXPECT_TRUE(rig.Connected()) << "a failed write is only logged";
  // (The watchdog that then ends the link, the device staying taken: test_usb_link, on the test clock.)
}

TEST_F(UsbTest, AProcessorThatCannotBeOpenedIsExplainedOnceAndLeftUntaken) {
  usb::RefuseOpen(true);
  usb::Plug(true);
  rig_ = std::make_unique<Rig>(QStringList{});
  Rig& rig = *rig_;
  TForm1& f = rig.form;
  const QString path = QString::fromLatin1(usb::ProcessorPath());
  rig.dialogs.ExpectMessage(Ui(Texts().UsbNoPermission).arg(path));
  // Told after the tries, about two seconds.
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending(); }, kLimitMs));
  const QString message = rig.dialogs.Shown().front();
  EXPECT_TRUE(message.contains(QStringLiteral("60-k7310.rules")));
  EXPECT_TRUE(message.contains(QStringLiteral("udevadm control --reload-rules")));
  EXPECT_FALSE(rig.app.backend.UsbInUse());
  EXPECT_EQ(f.DevListBox->count(), 1);
  // Listed but not taken: the serial port and the device ID are still the user's to choose.
  EXPECT_TRUE(f.GroupBox2->RzComboBox1->isEnabled());
  EXPECT_TRUE(f.GroupBox2->RzComboBox6->isEnabled());
  const auto openErrors = [&] { return History(f).filter(QStringLiteral("OPEN ERROR: Permission denied (D)")).size(); };
  EXPECT_EQ(openErrors(), kUsbOpenTries);
  // Another change of the device set tries again and logs again, but tells the user nothing more.
  const auto before = openErrors();
  usb::SetOtherDevices({{"", 0x046d, 0xc52b, "USB Receiver", "", 0, {}}});
  ASSERT_TRUE(WaitUntil([&] { return f.DevListBox->count() == 2; }, kLimitMs));
  EXPECT_GT(openErrors(), before);
  EXPECT_EQ(rig.dialogs.Shown().size(), 1u);
  // With the rule in place, the next plug-in takes it.
  usb::RefuseOpen(false);
  usb::Plug(false);
  ASSERT_TRUE(WaitUntil([&] { return f.DevListBox->count() == 1; }, kLimitMs));
  usb::Plug(true);
  EXPECT_TRUE(WaitUntil([&] { return rig.app.backend.UsbInUse(); }, kLimitMs));
  EXPECT_FALSE(f.GroupBox2->RzComboBox1->isEnabled());
}

// The first open of a new node can come before udev has given this user access, or another program can hold the
// unit: the program tries again for a while, and says what stands in the way.
TEST_F(UsbTest, AnOpenThatFailsIsTriedAgainAndAFailureThatLastsIsToldByItsKind) {
  const struct {
    const char* what;
    int failures;
    int error;
    bool taken;
    QString (*message)(const QString& path);
  } cases[] = {
      {"the access rule comes a moment late", 1, EACCES, true, nullptr},
      {"another program holds the unit", 1000, EBUSY, false,
       [](const QString& path) {
         return Ui(Texts().UsbOpenBusy).arg(path, QStringLiteral("Device or resource busy (16)"));
       }},
      {"an error of the device", 1000, EIO, false,
       [](const QString& path) {
         return Ui(Texts().UsbOpenFailed).arg(path, QStringLiteral("Input/output error (5)"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    usb::Reset(1);
    usb::FailNextOpens(c.failures, c.error);
    usb::Plug(true);
    rig_ = std::make_unique<Rig>(QStringList{});
    Rig& rig = *rig_;
    TForm1& f = rig.form;
    const QString path = QString::fromLatin1(usb::ProcessorPath());
    if (c.message) rig.dialogs.ExpectMessage(c.message(path));
    ASSERT_TRUE(WaitUntil([&] { return c.taken ? rig.app.backend.UsbInUse() : !rig.dialogs.Pending(); }, kLimitMs));
    EXPECT_EQ(rig.app.backend.UsbInUse(), c.taken);
    EXPECT_EQ(f.GroupBox2->RzComboBox1->isEnabled(), !c.taken);
    EXPECT_EQ(f.GroupBox2->RzComboBox6->isEnabled(), !c.taken);
    EXPECT_EQ(History(f).filter(QStringLiteral("OPEN ERROR")).size(), c.taken ? 1 : kUsbOpenTries);
    if (c.taken) {
      ConnectOverUsb(rig);
    }
    rig_.reset();
  }
}

// The presets on USB: the unit answers within milliseconds, so the one-group save's block comes before its query's
// pause is over; the window must still be given back. A recall then shows the recalled group.
TEST_F(UsbTest, AOneGroupSaveAndARecallGiveTheWindowBack) {
  Rig& rig = StartTaken();
  ConnectOverUsb(rig);
  TForm1& f = rig.form;
  const auto controlsOn = [&f] {
    return f.GroupBox1->isEnabled() && f.GroupBox2->isEnabled() && f.GroupBox3->isEnabled() &&
           f.GroupBox2->RzGroupBox4->isEnabled() && f.N112->isEnabled();
  };
  sim::GroupPayload active{};
  usb::WithBus([&](sim::Bus& bus) { active = bus.Units()[0].ActiveSet(); });

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("one.grp"));
  rig.dialogs.ExpectSave(QStringLiteral("K_6120"), QString::fromUtf8("K_6120文档 (*)"), path);
  f.GroupBox3->Button6->click();
  ASSERT_TRUE(WaitUntil([&] { return !rig.dialogs.Pending() && QFile::exists(path); }, kLimitMs));
  ASSERT_TRUE(WaitUntil(controlsOn, kLimitMs)) << "the window stayed disabled";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = file.readAll().toStdString();
  ASSERT_EQ(text.size(), 666u);
  EXPECT_EQ(text.substr(8, 6), "520028");
  EXPECT_EQ(text.substr(20, 640), ToHexText(Bytes(active.begin(), active.end())));
  EXPECT_EQ(text.substr(664), "\r\n");

  // Item 2 is stored group 3, told apart by its High gain.
  const sim::GroupPayload third = sim::DefaultStoredGroup(3);
  ParameterModel expected;
  ASSERT_TRUE(DecodeBlock(ToHexText(BuildFrame(0, 0x52, 3, 0x29, 0, Bytes(third.begin(), third.end()))), expected));
  const int gain = expected.OutGainIndex[0];
  ASSERT_NE(rig.app.backend.Model().OutGainIndex[0], gain);
  f.GroupBox2->RzGroupBox4->RzComboBox10->setCurrentIndex(2);
  rig.dialogs.ExpectWarning(QStringLiteral("Notice"), Ui(Texts().LoadPresetQuestion), true);
  f.GroupBox2->RzGroupBox4->RzButton9->click();
  ASSERT_TRUE(WaitUntil([&] { return !f.RzGroupBox1->isVisible() && controlsOn(); }, kLimitMs));
  EXPECT_EQ(rig.app.backend.Model().OutGainIndex[0], gain);
}

}  // namespace
}  // namespace k7310::test
