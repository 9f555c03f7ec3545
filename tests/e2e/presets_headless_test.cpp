// The presets without a window: the backend in a QCoreApplication runs the group operations against the simulated
// processor, once over a pseudo-terminal (k7310-sim) and once over USB (the simulated HID library), with the same
// test body. What the unit holds is read back through the protocol (a download, a reconnect's names), so both links
// are judged alike; over USB the unit's model is looked at as well. Every wait is on a condition under a generous
// limit.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/device_backend.h"
#include "link/hidapi_platform.h"
#include "link/serial_link.h"
#include "link/usb_link.h"
#include "presets/backend/group_actions.h"
#include "presets/backend/group_restore.h"
#include "presets/backend/group_verify.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"
#include "protocol/hex_text.h"
#include "sim/hidapi/sim_usb_control.h"
#include "tests/support/sim_process.h"
#include "tests/support/test_app.h"

#ifdef QT_WIDGETS_LIB
#error "the headless presets test must not link Qt Widgets"
#endif

namespace k7310::test {
namespace {

namespace usb = sim::usb;

// Generous: a loaded two-core machine must not fail a wait that holds a moment later. The longest operation (20
// groups up) takes about 22 s.
constexpr int kLimitMs = 60000;

// A block as a unit would send it: header (device 0, `group`, `area`), 320 payload bytes, checksum, end byte. The
// payload byte i of pattern p is p * 37 + i * 11 + (i / 8) * 5 (mod 256): two patterns differ in every byte, the
// reserved records included, and every record of one pattern differs from its neighbours.
std::string BlockText(int pattern, int group, int area) {
  Bytes b{0xA5, 0xA5, 0xA5, 0x00, 0x52, static_cast<std::uint8_t>(group), static_cast<std::uint8_t>(area), 0x00, 0x01,
          0x40};
  for (int i = 0; i < static_cast<int>(kBlockPayloadSize); ++i)
    b.push_back(static_cast<std::uint8_t>(pattern * 37 + i * 11 + (i / 8) * 5));
  std::uint8_t sum = 0;
  for (std::size_t i = 3; i < b.size(); ++i) sum ^= b[i];
  b.push_back(sum);
  b.push_back(0xAA);
  return ToHexText(b);
}

// Block bytes 10..329.
std::string Payload(const std::string& block) { return block.substr(20, 2 * kBlockPayloadSize); }

// Every parameter of a model as its block records, so that two models compare field by field.
std::vector<ParameterRecord> Records(const ParameterModel& m) {
  std::vector<ParameterRecord> r;
  for (int c = 0; c < 3; ++c) r.push_back(ChannelSettingsRecord(m, c));
  for (int c = 0; c < 4; ++c) r.push_back(CrossoverRecord(m, c));
  for (int c = 0; c < 3; ++c) r.push_back(LimiterRecord(m, c));
  for (int b = 0; b < kBandCount; ++b) r.push_back(EqBandRecord(m, b));
  r.push_back(MainSettingsRecord(m));
  return r;
}

std::vector<ParameterRecord> Decoded(const std::string& block) {
  ParameterModel m;
  EXPECT_TRUE(DecodeBlock(block, m));
  return Records(m);
}

bool NoFlagSet(const RoutingFlags& f) {
  return !f.AwaitIdAck && !f.AwaitSaveAck && !f.AwaitDumpAll && !f.AwaitDumpOne && !f.AwaitKeep && !f.AwaitRecall;
}

enum class Over { Serial, Usb };

std::string LinkName(const ::testing::TestParamInfo<Over>& info) {
  return info.param == Over::Serial ? "Serial" : "Usb";
}

// One unit (ID 1) and a backend connected to it, over the link of the parameter. Start() makes both anew: a unit
// that hung up (serial) is gone for good.
class PresetsHeadless : public ::testing::TestWithParam<Over> {
 public:
  void SetUp() override {
    App();
    Start();
  }
  void TearDown() override {
    Stop();
    if (OverUsb()) usb::Reset(1);
  }

  bool OverUsb() const { return GetParam() == Over::Usb; }

  void Start() {
    QString port;
    if (OverUsb()) {
      usb::Reset(1);
      usb::Plug(true);
    } else {
      sim_ = std::make_unique<Sim>(QStringList{QStringLiteral("--ids"), QStringLiteral("1")});
      ASSERT_EQ(sim_->paths.size(), 1);
      port = sim_->paths[0];
    }
    serial_ = std::make_unique<SerialLink>();
    backend_ = std::make_unique<DeviceBackend>();
    backend_->SetSerialLink(serial_.get());
    backend_->SetPortSource([port] { return port.isEmpty() ? QStringList{} : QStringList{port}; });
    if (OverUsb()) {
      platform_ = std::make_unique<HidapiPlatform>();
      usbLink_ = std::make_unique<UsbLink>(*platform_);
      backend_->SetUsbLink(usbLink_.get());
    }
    backend_->Start();
    if (OverUsb()) {
      usbLink_->Start();
      ASSERT_TRUE(WaitUntil([&] { return backend_->UsbInUse(); }, kLimitMs)) << "the processor was not taken";
    }
    sent_ = names_ = storeAcks_ = applied_ = 0;
    ends_.clear();
    QObject::connect(backend_.get(), &DeviceBackend::Sent, [this] { ++sent_; });
    QObject::connect(backend_.get(), &DeviceBackend::GroupNamesReceived, [this] { ++names_; });
    QObject::connect(backend_.get(), &DeviceBackend::StoreAcknowledged, [this] { ++storeAcks_; });
    QObject::connect(backend_.get(), &DeviceBackend::ModelApplied, [this] { ++applied_; });
    QObject::connect(backend_.get(), &DeviceBackend::LinkEnded, [this](LinkEnd why, bool) { ends_.push_back(why); });
  }

  void Stop() {
    if (backend_) {
      backend_->SetSerialLink(nullptr);
      backend_->SetUsbLink(nullptr);
    }
    backend_.reset();
    usbLink_.reset();
    platform_.reset();
    serial_.reset();
    sim_.reset();
  }

  // Connects and waits for the handshake to end with the poll running (the names have come by then).
  void Connect() {
    if (!OverUsb()) backend_->SelectPort(0);
    const int names = names_;
    ASSERT_EQ(backend_->Connect(), VerbResult::Queued);
    ASSERT_TRUE(WaitUntil(
        [&] {
          return backend_->State() == ConnectionState::Connected && !backend_->Runner().Busy() &&
                 backend_->Timer(TimerId::Timer1).Enabled() && names_ > names;
        },
        kLimitMs))
        << "no connection";
  }

  // The simulator hangs up its line; the USB processor is pulled out.
  void LoseLink() {
    if (OverUsb()) {
      usb::Plug(false);
    } else {
      sim_->Command(QStringLiteral("hangup"));
    }
  }
  LinkEnd LostAs() const { return OverUsb() ? LinkEnd::DeviceRemoved : LinkEnd::PortGone; }

  void Silence() {
    if (OverUsb()) {
      usb::WithBus([](sim::Bus& bus) { bus.Units()[0].silent = true; });
    } else {
      sim_->Command(QStringLiteral("silent 1"));
    }
  }

  // Waits for an operation to finish.
  void Await(const Operation& op) {
    ASSERT_TRUE(WaitUntil([&] { return !op.Running(); }, kLimitMs)) << op.Name() << " did not finish";
  }

  DeviceBackend& B() { return *backend_; }
  const DeviceBackend& B() const { return *backend_; }

  std::unique_ptr<Sim> sim_;
  std::unique_ptr<SerialLink> serial_;
  std::unique_ptr<HidapiPlatform> platform_;
  std::unique_ptr<UsbLink> usbLink_;
  std::unique_ptr<DeviceBackend> backend_;
  int sent_ = 0;
  int names_ = 0;
  int storeAcks_ = 0;
  int applied_ = 0;
  std::vector<LinkEnd> ends_;
};

// (Twenty groups up and back in real time: the window's PresetsAllGroups.SaveThenLoadRoundTripThroughTheUnit over
// the pseudo-terminal, and NoWaitOfAnUpload below over USB; their steps, paces, progress and names at the end are
// test_preset_ops' on the test clock.)

// One group into the active set (the model shows it at once), then read back for a file.
TEST_P(PresetsHeadless, OneGroupUpAndBack) {
  Connect();
  const std::string block = BlockText(29, 0, 0x28);
  ActiveGroupUpload up(B());
  ASSERT_EQ(up.Begin(block), VerbResult::Queued);
  ASSERT_TRUE(WaitUntil([&] { return Records(B().Model()) == Decoded(block); }, kLimitMs));
  EXPECT_TRUE(up.Running()) << "the upload holds the link after its body";
  Await(up);
  EXPECT_EQ(up.Result(), Outcome::Done) << up.Reason().toStdString();
  if (OverUsb()) {
    usb::WithBus([&](sim::Bus& bus) { EXPECT_EQ(ToHexText(bus.Units()[0].ActiveSet()), Payload(block)); });
  }

  ActiveGroupSave save(B());
  std::vector<std::string> events;
  QObject::connect(&save, &ActiveGroupSave::Sent, [&] { events.push_back("sent"); });
  QObject::connect(&save, &ActiveGroupSave::BlockReady, [&](const std::string& b) {
    events.push_back(save.Running() ? "block while running" : "block after the end");
    EXPECT_EQ(Payload(b), Payload(block));
  });
  ASSERT_EQ(save.Begin(), VerbResult::Queued);
  Await(save);
  EXPECT_EQ(save.Result(), Outcome::Done) << save.Reason().toStdString();
  EXPECT_EQ(Payload(save.Block()), Payload(block));
  EXPECT_EQ(save.Block().substr(8, 6), "520028");
  // The query's answer may overtake the 50 ms after the query.
  EXPECT_TRUE(events == (std::vector<std::string>{"sent", "block while running"}) ||
              events == (std::vector<std::string>{"block while running"}))
      << events.size();
  EXPECT_TRUE(NoFlagSet(B().Session().flags));
  EXPECT_TRUE(B().Timer(TimerId::Timer1).Enabled());
  EXPECT_EQ(B().SendFailures(), 0);
}

// A name typed with blanks around it is stored bare; the unit's names, read at the next connect, carry it.
TEST_P(PresetsHeadless, StoreUnderAnItemKeepsTheTrimmedName) {
  Connect();
  GroupStore store(B());
  ASSERT_EQ(store.Begin(4, "  Bass  "), VerbResult::Queued);
  Await(store);
  EXPECT_EQ(store.Result(), Outcome::Done);
  EXPECT_EQ(store.Name(), "Bass");
  ASSERT_TRUE(WaitUntil([&] { return storeAcks_ > 0; }, kLimitMs)) << "no store acknowledge";
  if (OverUsb()) {
    usb::WithBus([](sim::Bus& bus) { EXPECT_EQ(sim::NameText(bus.Units()[0].StoredName(5)), "Bass"); });
  }

  B().Disconnect();
  // The session forgets the name it wrote itself; the names come from the unit again.
  Connect();
  const GroupNameBytes expected{'B', 'a', 's', 's'};
  EXPECT_EQ(B().Session().GroupName[4], expected);
  const GroupNameBytes untouched{'P', 'r', 'e', ' ', 'G', 'r', 'o', 'u', 'p', ' ', '6'};
  EXPECT_EQ(B().Session().GroupName[5], untouched);
}

// The link goes away in the middle of an operation: it ends as LinkLost, leaves no routing flag set, stops its own
// timers, and the runner is free. Each case has a unit of its own (a line that hung up stays down).
TEST_P(PresetsHeadless, ALinkLostMidwayEndsTheOperation) {
  struct Case {
    const char* what;
    bool silent;  // the unit stops answering first, so that the operation waits for a reply when the link goes
    std::function<std::unique_ptr<Operation>(DeviceBackend&)> begin;
    std::function<bool(const PresetsHeadless&, const Operation&)> midway;
    std::function<bool(const Operation&)> ownTimersOff;
  };
  const auto none = [](const Operation&) { return true; };
  const Case cases[] = {
      {"all groups down, after three requests", false,
       [](DeviceBackend& b) {
         auto op = std::make_unique<AllGroupsSave>(b);
         EXPECT_EQ(op->Begin(), VerbResult::Queued);
         return op;
       },
       [](const PresetsHeadless&, const Operation& op) {
         return static_cast<const AllGroupsSave&>(op).Requested() >= 3;
       },
       [](const Operation& op) { return !static_cast<const AllGroupsSave&>(op).Timer8.Enabled(); }},
      {"all groups up, after two groups", false,
       [](DeviceBackend& b) {
         auto op = std::make_unique<AllGroupsUpload>(b);
         std::vector<std::string> blocks;
         for (int g = 1; g <= kGroupCount; ++g) blocks.push_back(BlockText(g, g, 0x29));
         EXPECT_EQ(op->Begin(blocks), VerbResult::Queued);
         return op;
       },
       [](const PresetsHeadless&, const Operation& op) {
         return static_cast<const AllGroupsUpload&>(op).Uploaded() >= 2;
       },
       [](const Operation& op) { return !static_cast<const AllGroupsUpload&>(op).Timer10.Enabled(); }},
      {"one group up, while it holds the link", false,
       [](DeviceBackend& b) {
         auto op = std::make_unique<ActiveGroupUpload>(b);
         EXPECT_EQ(op->Begin(BlockText(7, 0, 0x28)), VerbResult::Queued);
         return op;
       },
       [](const PresetsHeadless& t, const Operation&) { return t.applied_ >= 1; }, none},
      {"active group read, unanswered", true,
       [](DeviceBackend& b) {
         auto op = std::make_unique<ActiveGroupSave>(b);
         EXPECT_EQ(op->Begin(), VerbResult::Queued);
         return op;
       },
       [](const PresetsHeadless& t, const Operation&) { return t.B().Session().flags.AwaitDumpOne && t.sent_ > 0; },
       none},
      {"recall, unanswered", true,
       [](DeviceBackend& b) {
         auto op = std::make_unique<GroupRecall>(b);
         EXPECT_EQ(op->Begin(5), VerbResult::Queued);
         return op;
       },
       [](const PresetsHeadless& t, const Operation&) { return t.B().Session().flags.AwaitRecall && t.sent_ > 0; },
       none},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) {
      Stop();
      Start();
    }
    first = false;
    Connect();
    if (c.silent) Silence();
    sent_ = 0;
    applied_ = 0;
    ends_.clear();
    std::unique_ptr<Operation> op = c.begin(B());
    int finished = 0;
    QObject::connect(op.get(), &Operation::Finished, [&] { ++finished; });
    ASSERT_TRUE(WaitUntil([&] { return c.midway(*this, *op); }, kLimitMs)) << "never midway";
    ASSERT_TRUE(op->Running());
    LoseLink();
    Await(*op);
    EXPECT_EQ(op->Result(), Outcome::LinkLost) << OutcomeName(op->Result());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(NoFlagSet(B().Session().flags));
    EXPECT_TRUE(c.ownTimersOff(*op));
    EXPECT_FALSE(B().Runner().Busy());
    EXPECT_FALSE(B().LinkOpen());
    EXPECT_EQ(ends_, std::vector<LinkEnd>{LostAs()});
    for (TimerId id : {TimerId::Timer1, TimerId::sendTimer, TimerId::intimer})
      EXPECT_FALSE(B().Timer(id).Enabled()) << static_cast<int>(id);
  }
}

// The read-back: an upload the unit took reads back as sent; one it dropped without a word (the simulator's fault
// switch) is caught and named by field; a stored group is read back against what the unit holds.
TEST_P(PresetsHeadless, TheReadBackCatchesADroppedUploadByField) {
  Connect();
  const std::string first = BlockText(5, 0, 0x28);
  ActiveGroupUpload up(B());
  ASSERT_EQ(up.Begin(first), VerbResult::Queued);
  Await(up);
  GroupReadBack check(B());
  ASSERT_EQ(check.Begin({{0, first}}), VerbResult::Queued);
  Await(check);
  EXPECT_EQ(check.Result(), Outcome::Done);
  EXPECT_TRUE(check.Matches());

  if (OverUsb()) {
    usb::WithBus([](sim::Bus& bus) { bus.Units()[0].dropUploads = 1; });
  } else {
    sim_->Command(QStringLiteral("drop-upload 1"));
  }
  const std::string second = BlockText(6, 0, 0x28);
  ASSERT_EQ(up.Begin(second), VerbResult::Queued);
  Await(up);
  EXPECT_EQ(up.Result(), Outcome::Done);  // nothing tells an upload that did not take
  ASSERT_EQ(check.Begin({{0, second}}), VerbResult::Queued);
  Await(check);
  EXPECT_EQ(check.Result(), Outcome::Done);
  EXPECT_FALSE(check.Matches());
  ASSERT_EQ(check.Differences().size(), 1u);
  EXPECT_EQ(check.Differences()[0], CompareBlocks(second, first));
  ASSERT_FALSE(check.Differences()[0].empty());
  EXPECT_EQ(check.Differences()[0][0].field, "High gain");
  EXPECT_EQ(Payload(check.Held()[0]), Payload(first));

  // Stored group 4 holds the simulator's start content: a block of it matches, another one does not.
  const sim::GroupPayload fourth = sim::DefaultStoredGroup(4);
  const std::string held = ToHexText(BuildFrame(0, 0x52, 4, 0x29, 0, Bytes(fourth.begin(), fourth.end())));
  ASSERT_EQ(check.Begin({{4, held}, {0, first}, {4, second}}), VerbResult::Queued);
  Await(check);
  EXPECT_EQ(check.Result(), Outcome::Done);
  ASSERT_EQ(check.Differences().size(), 3u);
  EXPECT_TRUE(check.Differences()[0].empty());
  EXPECT_TRUE(check.Differences()[1].empty());
  EXPECT_FALSE(check.Differences()[2].empty());
  EXPECT_TRUE(NoFlagSet(B().Session().flags));
  EXPECT_TRUE(B().Timer(TimerId::Timer1).Enabled());
}

// A frame the unit took, on its own clock: when it was complete, and when its first byte came (an upload's header).
struct Taken {
  long long firstMs;
  long long ms;
  std::string hex;
};

// Holds the event loop up for `ms`: a timer due meanwhile fires late.
void HoldUp(int ms) {
  QElapsedTimer busy;
  busy.start();
  while (busy.elapsed() < ms) {
  }
}

// The uploads never wait less than written between two frames, on the unit's own clock: header to body 50 ms (100 ms
// for the active group), body to the next header Timer10's 1000 ms, the last body to the names query 1000 ms. The
// event loop is held up when a body and when a header is due: the lateness shows in that gap alone, and the wait
// after it is whole. On USB the simulated library stamps a frame as it is written (exact to the millisecond); the
// simulator behind the pseudo-terminal would stamp it when it reads it, a little late on a loaded machine: the run
// over USB is the one kept, and it checks what the unit stored (the window's all-groups test sends 20 groups over
// the pseudo-terminal; the exact paces, late steps included, are test_preset_ops' and test_api's on the test
// clock).
TEST_P(PresetsHeadless, NoWaitOfAnUploadIsShorterThanWrittenOnTheUnitsClock) {
  if (!OverUsb()) GTEST_SKIP() << "one real-time run of the paces: over USB, stamped to the millisecond";
  Connect();
  const long long slackMs = 1;
  const auto taken = [&] {
    std::vector<Taken> out;
    usb::WithBus([&](sim::Bus& bus) {
      for (const sim::LogEntry& e : bus.Log())
        if (e.kind == sim::Traffic::Rx) out.push_back({e.firstMs, e.timeMs, ToHexText(e.bytes)});
    });
    return out;
  };
  const std::size_t before = taken().size();
  std::vector<std::string> blocks;
  for (int g = 1; g <= kGroupCount; ++g) blocks.push_back(BlockText(g, g, 0x29));
  AllGroupsUpload up(B());
  int frames = 0;
  QObject::connect(&B(), &DeviceBackend::Sent, &up, [&](const Bytes&) {
    ++frames;
    // Header 3: busy when its body is due. Body 5: busy when header 6 is due.
    if (frames == 5) QTimer::singleShot(20, Qt::PreciseTimer, &up, [] { HoldUp(60); });
    if (frames == 10) QTimer::singleShot(980, Qt::PreciseTimer, &up, [] { HoldUp(60); });
  });
  ASSERT_EQ(up.Begin(blocks), VerbResult::Queued);
  Await(up);
  ASSERT_EQ(up.Result(), Outcome::Done) << up.Reason().toStdString();
  usb::WithBus([&](sim::Bus& bus) {
    for (int g = 1; g <= kGroupCount; ++g)
      EXPECT_EQ(ToHexText(bus.Units()[0].StoredGroup(g)), Payload(blocks[static_cast<std::size_t>(g - 1)])) << g;
  });
  ActiveGroupUpload one(B());
  ASSERT_EQ(one.Begin(BlockText(30, 0, 0x28)), VerbResult::Queued);
  Await(one);
  ASSERT_EQ(one.Result(), Outcome::Done) << one.Reason().toStdString();

  std::vector<Taken> uploads, names;
  const std::vector<Taken> all = taken();
  for (std::size_t i = before; i < all.size(); ++i) {
    if (all[i].hex.size() == 2 * kBlockSize) uploads.push_back(all[i]);
    if (all[i].hex == ToHexText(QueryGroupNames(0)) && uploads.size() == static_cast<std::size_t>(kGroupCount))
      names.push_back(all[i]);
  }
  ASSERT_EQ(uploads.size(), static_cast<std::size_t>(kGroupCount + 1));
  ASSERT_EQ(names.size(), 1u);
  for (int n = 0; n < kGroupCount; ++n) {
    const Taken& u = uploads[static_cast<std::size_t>(n)];
    EXPECT_GE(u.ms - u.firstMs, kHeaderToBodyMs - slackMs) << "header to body, group " << n + 1;
    const long long next = n + 1 < kGroupCount ? uploads[static_cast<std::size_t>(n + 1)].firstMs : names[0].ms;
    EXPECT_GE(next - u.ms, kUploadStepMs - slackMs) << "body " << n + 1 << " to what follows it";
  }
  // The hold-ups made those steps late indeed.
  EXPECT_GE(uploads[2].ms - uploads[2].firstMs, kHeaderToBodyMs + 25);
  EXPECT_GE(uploads[5].firstMs - uploads[4].ms, kUploadStepMs + 25);
  const Taken& active = uploads.back();
  EXPECT_EQ(active.hex.substr(8, 6), "A10028");
  EXPECT_GE(active.ms - active.firstMs, kActiveHeaderToBodyMs - slackMs) << "the active group's header to its body";
}

// A failed load in broadcast mode (the source unit does not answer) gives the slot scan back like every ending: an
// edit made afterwards reaches every unit. Before, the scan stayed off and the edit was queued for ever.
TEST_P(PresetsHeadless, AnEditReachesTheUnitsAfterAFailedInitialDataLoad) {
  if (OverUsb()) GTEST_SKIP() << "no broadcast mode over USB";
  ASSERT_EQ(B().SetBroadcast(true), VerbResult::Stored);
  B().SelectPort(0);
  ASSERT_EQ(B().Connect(), VerbResult::Stored);
  B().ConfirmBroadcast();
  ASSERT_EQ(B().State(), ConnectionState::Broadcast);
  InitialDataLoad load(B());
  ASSERT_EQ(load.BeginFromDevice(5), VerbResult::Queued);  // no unit 5 on the line
  Await(load);
  EXPECT_EQ(load.Result(), Outcome::TimedOut);
  const std::string before = Payload(sim_->ActiveBlock(1));
  ASSERT_EQ(B().SetOutGain(kHigh, 150), VerbResult::Queued);
  ASSERT_TRUE(WaitUntil([&] { return Payload(sim_->ActiveBlock(1)) != before; }, kLimitMs))
      << "the edit never reached the unit";
  EXPECT_EQ(Payload(sim_->ActiveBlock(1)).substr(0, 2), "96");  // High's gain index 150
}

// A body the link refuses (the USB library fails the write) stops the upload there: the unit holds the groups before
// it, the ones after keep what they had, and the upload names the group.
TEST_P(PresetsHeadless, AnUploadStopsAtTheGroupWhoseBodyCouldNotBeWritten) {
  if (!OverUsb()) GTEST_SKIP() << "the simulated USB library fails writes on request";
  Connect();
  std::vector<std::string> blocks;
  for (int g = 1; g <= kGroupCount; ++g) blocks.push_back(BlockText(40 + g, g, 0x29));
  AllGroupsUpload up(B());
  int headers = 0;
  QObject::connect(&B(), &DeviceBackend::Sent, &up, [&](const Bytes& f) {
    if (f.size() == 10 && ++headers == 4) usb::FailNextWrites(1);
  });
  ASSERT_EQ(up.Begin(blocks), VerbResult::Queued);
  Await(up);
  EXPECT_EQ(up.Result(), Outcome::Failed);
  EXPECT_EQ(up.StoppedAt(), 4);
  // Nothing more goes up, not even after the step's second: three polls answered after the end (the first 500 ms
  // after it) take longer than a step.
  int answered = 0;
  QObject::connect(&B(), &DeviceBackend::StatusReceived, &up, [&] { ++answered; });
  ASSERT_TRUE(WaitUntil([&] { return answered >= 3; }, kLimitMs)) << "the poll did not come back";
  usb::WithBus([&](sim::Bus& bus) {
    const sim::Unit& unit = bus.Units()[0];
    for (int g = 1; g <= 3; ++g)
      EXPECT_EQ(ToHexText(unit.StoredGroup(g)), Payload(blocks[static_cast<std::size_t>(g - 1)])) << g;
    for (int g = 4; g <= kGroupCount; ++g) {
      const sim::GroupPayload start = sim::DefaultStoredGroup(g);
      EXPECT_EQ(unit.StoredGroup(g), start) << g;
    }
  });
  // The poll runs again, and the link with it.
  EXPECT_TRUE(B().Timer(TimerId::Timer1).Enabled());
  EXPECT_TRUE(B().Timer(TimerId::sendTimer).Enabled());
}

// A restore writes every group with its name through the active set and leaves the active set as it was; the
// read-back compares the names too. Its length on the simulator goes into docs/ctl.md.
TEST_P(PresetsHeadless, ARestoreWritesTheGroupsWithTheirNamesAndLeavesTheActiveSet) {
  Connect();
  const std::string activeBefore = BlockText(60, 0, 0x28);
  ActiveGroupUpload setUp(B());
  ASSERT_EQ(setUp.Begin(activeBefore), VerbResult::Queued);
  Await(setUp);
  std::vector<GroupsRestore::Group> groups;
  for (int g = 1; g <= kGroupCount; ++g)
    groups.push_back({g, BlockText(70 + g, g, 0x29), "Restored " + std::to_string(g)});
  GroupsRestore restore(B());
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(restore.Begin(groups), VerbResult::Queued);
  Await(restore);
  const qint64 took = clock.elapsed();
  ASSERT_EQ(restore.Result(), Outcome::Done) << restore.Reason().toStdString();
  std::printf("[ measured ] a restore of 20 groups with names over %s: %lld ms\n", OverUsb() ? "USB" : "serial",
              static_cast<long long>(took));
  EXPECT_EQ(restore.Written().size(), static_cast<std::size_t>(kGroupCount));
  EXPECT_EQ(Payload(restore.OriginalActive()), Payload(activeBefore));

  std::vector<GroupReadBack::Target> targets;
  for (const GroupsRestore::Group& g : groups) targets.push_back({g.number, g.block, g.name});
  targets.push_back({0, activeBefore});
  GroupReadBack check(B());
  ASSERT_EQ(check.Begin(targets), VerbResult::Queued);
  Await(check);
  ASSERT_EQ(check.Result(), Outcome::Done);
  EXPECT_TRUE(check.Matches());
  for (const auto& d : check.Differences())
    for (const FieldDifference& f : d) ADD_FAILURE() << f.field << ": " << f.sent << " / " << f.held;

  // A name the unit does not hold is caught by the read-back.
  if (OverUsb()) {
    usb::WithBus([](sim::Bus& bus) { bus.Units()[0].StoredName(5) = sim::MakeGroupName("Other"); });
  } else {
    sim_->Command(QStringLiteral("name 1 5 4F74686572"));  // "Other"
  }
  ASSERT_EQ(check.Begin({{5, groups[4].block, groups[4].name}}), VerbResult::Queued);
  Await(check);
  EXPECT_FALSE(check.Matches());
  ASSERT_EQ(check.Differences().size(), 1u);
  EXPECT_EQ(check.Differences()[0], (std::vector<FieldDifference>{{"name", "Restored 5", "Other"}}));
  EXPECT_TRUE(NoFlagSet(B().Session().flags));
}

INSTANTIATE_TEST_SUITE_P(Links, PresetsHeadless, ::testing::Values(Over::Serial, Over::Usb), LinkName);

}  // namespace
}  // namespace k7310::test
