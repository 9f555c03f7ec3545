// The device API's golden table: for each verb, a backend connected to unit 5 (device index 4) over a test link and
// holding a neutral group, the call, what it answers, the exact frames that reach the line (written out by hand from
// the wire layout, tests/support/wire_frames.h), the moments they go and the model after. The window and the
// command-line tool share this contract. Everything runs on the test clock: a wait takes no time and its length is
// exact.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/backend/id_assignment.h"
#include "backend/device_backend.h"
#include "presets/backend/group_actions.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"
#include "tests/support/fake_link.h"
#include "tests/support/manual_clock.h"
#include "tests/support/model_diff.h"
#include "tests/support/wire_frames.h"
#include "tests/unit/protocol_fixtures.h"
#include "tests/support/test_app.h"

namespace k7310 {
namespace {

namespace w = test::wire;

using test::App;

constexpr int kDevice = 4;  // unit 5

// The neutral group's records as frames of unit 5.
std::string Channel(int c, int gain = 200, int on = 1, int delay = 0, int polarity = 0) {
  return w::Frame(kDevice, w::kWrite, 0, c, 0, w::ChannelRecord(gain, on, delay, polarity));
}
std::string Main(int recoup = 0, int volume = 301, int delay = 0, int polarity = 0, int btl = 0) {
  return w::Frame(kDevice, w::kWrite, 0, 3, 0, w::MainRecord(recoup, volume, delay, polarity, btl));
}
std::string Band(int band, int freq, int type = 0, int peak = 120, int shelf = 120, int q = 4) {
  const w::Raw rec = w::EqBandRecord(freq, type, peak, shelf, q);
  return band < 18 ? w::Frame(kDevice, w::kWrite, 0, band / 6, 3 + band % 6, rec)
                   : w::Frame(kDevice, w::kWrite, 0, 5 + band - 18, 0, rec);
}
// Every band of the neutral group stands at 19.7 Hz, PEQ, 0 dB, Q index 4.
constexpr int kStart[] = {0, 0, 0, 0, 0, 0};

// A slot frame goes one scan tick and one send wait after its change; the next one also waits for the resume.
constexpr int kScanMs = Info(TimerId::sendTimer).intervalMs;
constexpr int kFirstFrameMs = kScanMs + Info(TimerId::Timer7).intervalMs;
constexpr int kNextFrameMs = Info(TimerId::Timer4).intervalMs + kFirstFrameMs;

// A backend over a test link on the test clock, connected to unit 5 and holding the neutral group.
struct Linked {
  Linked() {
    QObject::connect(&backend, &DeviceBackend::Sent, [this](const Bytes&) { sentAt.push_back(clock.NowMs()); });
    backend.SetSerialLink(&link);
    backend.SetPortSource([] { return QStringList{QStringLiteral("/fake/ttyUSB0")}; });
    backend.SetPortPresence([](const QString&) { return true; });
    backend.Start();
    EXPECT_EQ(backend.SelectDevice(kDevice), VerbResult::Stored);
    EXPECT_EQ(backend.Connect(), VerbResult::Queued);
    EXPECT_EQ(link.written, std::vector<std::string>{w::ActiveGroupQuery(kDevice)});
    link.Feed(test::NeutralBlockText());
    link.Feed(w::Frame(0, w::kData, 0, 0x26, 0, w::Raw(400, 0)));  // the names
    EXPECT_EQ(backend.State(), ConnectionState::Connected);
  }
  ~Linked() { backend.SetSerialLink(nullptr); }
  test::ManualClock clock;
  test::FakeLink link;
  DeviceBackend backend{clock};
  std::vector<std::int64_t> sentAt;  // when each frame of link.written went
};

class Api : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    Reconnect();
  }
  void Reconnect() {
    linked.reset();
    linked = std::make_unique<Linked>();
  }
  test::FakeLink& Link() { return linked->link; }
  DeviceBackend& Backend() { return linked->backend; }
  test::ManualClock& TestClock() { return linked->clock; }
  // Runs the clock until `done` holds (false when it did not within `limitMs`).
  bool Until(const std::function<bool()>& done, int limitMs = 20000) { return TestClock().AdvanceUntil(done, limitMs); }

  // The frames the link took from `from` on, without the status polls.
  std::vector<std::string> Sent(std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < Link().written.size(); ++i)
      if (Link().written[i] != w::StatusQuery(kDevice)) out.push_back(Link().written[i]);
    return out;
  }
  // When the frames of Sent(from) went, relative to `start`.
  std::vector<std::int64_t> SentAt(std::size_t from, std::int64_t start) {
    std::vector<std::int64_t> out;
    for (std::size_t i = from; i < Link().written.size(); ++i)
      if (Link().written[i] != w::StatusQuery(kDevice)) out.push_back(linked->sentAt[i] - start);
    return out;
  }
  // Runs the clock until nothing is pending or on its way (the scan's resume included), and at least `count` frames
  // went out since `from`.
  bool Settled(std::size_t from, std::size_t count) {
    return Until([&] {
      const DeviceSession& s = Backend().Session();
      return Sent(from).size() >= count && !s.commandSlots.AnyPending() && s.CurrentSlot == 0 &&
             !Backend().Timer(TimerId::Timer7).Enabled() && !Backend().Timer(TimerId::Timer4).Enabled();
    });
  }

  std::unique_ptr<Linked> linked;
};

struct VerbCase {
  const char* name;
  std::function<void(DeviceBackend&)> setup;  // before the frames are counted
  std::function<VerbResult(DeviceBackend&)> call;
  VerbResult result;
  std::vector<std::string> frames;
  std::function<bool(const ParameterModel&)> model;
};

TEST_F(Api, EveryVerbClampsOrRefusesUpdatesTheModelAndSendsItsFrame) {
  using V = VerbResult;
  const auto none = [](DeviceBackend&) {};
  const std::vector<VerbCase> cases = {
      // Gain: outputs only; clamped to the channel's range (Low stops at 0 dB); steps refused beyond the ends.
      {"gain High 130", none, [](DeviceBackend& b) { return b.SetOutGain(kHigh, 130); }, V::Queued,
       {Channel(kHigh, 130)}, [](const ParameterModel& m) { return m.OutGainIndex[0] == 130; }},
      {"gain Mid above the top", none, [](DeviceBackend& b) { return b.SetOutGain(kMid, 999); }, V::Queued,
       {Channel(kMid, 250)}, [](const ParameterModel& m) { return m.OutGainIndex[1] == 250; }},
      {"gain Low above 0 dB", none, [](DeviceBackend& b) { return b.SetOutGain(kLow, 220); }, V::Queued,
       {"A5A5A504A10002000008C80100000000000066AA"}, [](const ParameterModel& m) { return m.OutGainIndex[2] == 200; }},
      {"gain Low below the bottom", none, [](DeviceBackend& b) { return b.SetOutGain(kLow, -5); }, V::Queued,
       {Channel(kLow, 0)}, [](const ParameterModel& m) { return m.OutGainIndex[2] == 0; }},
      {"gain of Main refused", none, [](DeviceBackend& b) { return b.SetOutGain(kMain, 10); }, V::Refused, {},
       [](const ParameterModel& m) { return m.OutGainIndex == std::array<int, 3>{200, 200, 200}; }},
      {"gain +3.04 dB on High", none, [](DeviceBackend& b) { return b.SetOutGainDb(kHigh, 3.04); }, V::Queued,
       {Channel(kHigh, 230)}, [](const ParameterModel& m) { return m.OutGainIndex[0] == 230; }},
      {"gain +3 dB on Low is 0 dB", none, [](DeviceBackend& b) { return b.SetOutGainDb(kLow, 3.0); }, V::Queued,
       {Channel(kLow, 200)}, [](const ParameterModel& m) { return m.OutGainIndex[2] == 200; }},
      {"gain -25 dB is -20 dB", none, [](DeviceBackend& b) { return b.SetOutGainDb(kMid, -25.0); }, V::Queued,
       {Channel(kMid, 0)}, [](const ParameterModel& m) { return m.OutGainIndex[1] == 0; }},
      {"gain step beyond the Low top", none, [](DeviceBackend& b) { return b.StepOutGain(kLow, +1); }, V::Refused,
       {}, [](const ParameterModel& m) { return m.OutGainIndex[2] == 200; }},
      {"gain step down", none, [](DeviceBackend& b) { return b.StepOutGain(kLow, -1); }, V::Queued,
       {Channel(kLow, 199)}, [](const ParameterModel& m) { return m.OutGainIndex[2] == 199; }},
      // Mute, polarity, volume, delay.
      {"mute Mid", none, [](DeviceBackend& b) { return b.SetOutOn(kMid, false); }, V::Queued,
       {"A5A5A504A10001000008C80000000000000064AA"}, [](const ParameterModel& m) { return m.OutOn[1] == 0; }},
      {"polarity Low", none, [](DeviceBackend& b) { return b.SetPolarity(kLow, true); }, V::Queued,
       {Channel(kLow, 200, 1, 0, 1)}, [](const ParameterModel& m) { return m.OutPolarity[2] == 1; }},
      {"polarity Main", none, [](DeviceBackend& b) { return b.SetPolarity(kMain, true); }, V::Queued,
       {Main(0, 301, 0, 1)}, [](const ParameterModel& m) { return m.OutPolarity[3] == 1; }},
      {"polarity of channel 4 refused", none, [](DeviceBackend& b) { return b.SetPolarity(4, true); }, V::Refused,
       {}, [](const ParameterModel&) { return true; }},
      {"volume above 301", none, [](DeviceBackend& b) { return b.SetMasterVolume(500); }, V::Queued,
       {Main(0, 301)}, [](const ParameterModel& m) { return m.MasterVolume == 301; }},
      {"volume below 0", none, [](DeviceBackend& b) { return b.SetMasterVolume(-3); }, V::Queued, {Main(0, 0)},
       [](const ParameterModel& m) { return m.MasterVolume == 0; }},
      {"delay High beyond 412", none, [](DeviceBackend& b) { return b.SetDelay(kHigh, 1000); }, V::Queued,
       {Channel(kHigh, 200, 1, 412)}, [](const ParameterModel& m) { return m.OutDelay[0] == 412; }},
      {"delay Main", none, [](DeviceBackend& b) { return b.SetDelay(kMain, 100); }, V::Queued,
       {Main(0, 301, 100)}, [](const ParameterModel& m) { return m.OutDelay[3] == 100; }},
      // The verbs of the clients' own units and steps: one rule for the window, the tool and the HTTP API.
      {"gain step of ten stops at the top", [](DeviceBackend& b) { b.SetOutGain(kMid, 245); },
       [](DeviceBackend& b) { return b.StepOutGain(kMid, 10); }, V::Queued, {Channel(kMid, 250)},
       [](const ParameterModel& m) { return m.OutGainIndex[1] == 250; }},
      {"mute High toggled", none, [](DeviceBackend& b) { return b.ToggleOutOn(kHigh); }, V::Queued,
       {Channel(kHigh, 200, 0)}, [](const ParameterModel& m) { return m.OutOn[0] == 0; }},
      {"mute of Main toggled refused", none, [](DeviceBackend& b) { return b.ToggleOutOn(kMain); }, V::Refused, {},
       [](const ParameterModel& m) { return m.OutOn == std::array<int, 3>{1, 1, 1}; }},
      {"polarity Main toggled", none, [](DeviceBackend& b) { return b.TogglePolarity(kMain); }, V::Queued,
       {Main(0, 301, 0, 1)}, [](const ParameterModel& m) { return m.OutPolarity[3] == 1; }},
      {"volume -20 dB", none, [](DeviceBackend& b) { return b.SetMasterVolumeDb(-20.0); }, V::Queued,
       {Main(0, 201)}, [](const ParameterModel& m) { return m.MasterVolume == 201; }},
      {"volume +6 dB is 0 dB", none, [](DeviceBackend& b) { return b.SetMasterVolumeDb(6.0); }, V::Queued,
       {Main(0, 301)}, [](const ParameterModel& m) { return m.MasterVolume == 301; }},
      {"volume without a level mutes", none, [](DeviceBackend& b) { return b.SetMasterVolumeDb(std::nullopt); },
       V::Queued, {Main(0, 0)}, [](const ParameterModel& m) { return m.MasterVolume == 0; }},
      {"volume NaN dB refused", none, [](DeviceBackend& b) { return b.SetMasterVolumeDb(std::nan("")); }, V::Refused,
       {}, [](const ParameterModel& m) { return m.MasterVolume == 301; }},
      {"volume step at the top refused", none, [](DeviceBackend& b) { return b.StepMasterVolume(5); }, V::Refused, {},
       [](const ParameterModel& m) { return m.MasterVolume == 301; }},
      {"volume step down", none, [](DeviceBackend& b) { return b.StepMasterVolume(-5); }, V::Queued, {Main(0, 296)},
       [](const ParameterModel& m) { return m.MasterVolume == 296; }},
      {"delay Mid 1.05 ms", none, [](DeviceBackend& b) { return b.SetDelayMs(kMid, 1.05); }, V::Queued,
       {Channel(kMid, 200, 1, 50)}, [](const ParameterModel& m) { return m.OutDelay[1] == 50; }},
      {"delay NaN ms refused", none, [](DeviceBackend& b) { return b.SetDelayMs(kMid, std::nan("")); }, V::Refused, {},
       [](const ParameterModel& m) { return m.OutDelay[1] == 0; }},
      // The limiter's lists.
      {"limiter release Mid", none, [](DeviceBackend& b) { return b.SetLimiter(kMid, LimiterField::Release, 6); },
       V::Queued, {w::Frame(kDevice, w::kWrite, 0, 1, 2, w::LimiterRecord(19, 0, 6))},
       [](const ParameterModel& m) { return m.LimRelease[1] == 6; }},
      {"limiter threshold off the list", none,
       [](DeviceBackend& b) { return b.SetLimiter(kMid, LimiterField::Threshold, 20); }, V::Refused, {},
       [](const ParameterModel& m) { return m.LimThreshold[1] == 19; }},
      {"limiter of Main refused", none, [](DeviceBackend& b) { return b.SetLimiter(kMain, LimiterField::Attack, 1); },
       V::Refused, {}, [](const ParameterModel&) { return true; }},
      // EQ bands.
      {"band frequency above the table", none, [](DeviceBackend& b) { return b.SetEqFreq(0, 300); }, V::Queued,
       {Band(0, 243)}, [](const ParameterModel& m) { return m.EqFreqIndex[0] == 243; }},
      {"Main band at 25 kHz", none, [](DeviceBackend& b) { return b.SetEqFreqHz(20, 25000); }, V::Queued,
       {"A5A5A504A10007000008F3007800780004005DAA"}, [](const ParameterModel& m) { return m.EqFreqIndex[20] == 243; }},
      {"Q below 0.2", none, [](DeviceBackend& b) { return b.SetEqQValue(1, 0.1); }, V::Queued,
       {Band(1, kStart[1], 0, 120, 120, 0)}, [](const ParameterModel& m) { return m.EqQIndex[1] == 0; }},
      {"Q index above the table", none, [](DeviceBackend& b) { return b.SetEqQ(1, 500); }, V::Queued,
       {Band(1, kStart[1], 0, 120, 120, 179)}, [](const ParameterModel& m) { return m.EqQIndex[1] == 179; }},
      {"gain +100 dB is +12 dB", none, [](DeviceBackend& b) { return b.SetEqGainDb(2, 100); }, V::Queued,
       {Band(2, kStart[2], 0, 180)}, [](const ParameterModel& m) { return m.EqPeakGainIndex[2] == 180; }},
      {"a shelf keeps its own gain", [](DeviceBackend& b) { b.SetEqType(2, 1); },
       [](DeviceBackend& b) { return b.SetEqGain(2, 50); }, V::Queued, {Band(2, kStart[2], 1, 120, 50)},
       [](const ParameterModel& m) { return m.EqShelfGainIndex[2] == 50 && m.EqPeakGainIndex[2] == 120; }},
      {"type 3 refused", none, [](DeviceBackend& b) { return b.SetEqType(3, 3); }, V::Refused, {},
       [](const ParameterModel& m) { return m.EqType[3] == 0; }},
      {"a drag's point", none, [](DeviceBackend& b) { return b.SetEqPoint(4, 100, 130); }, V::Queued,
       {Band(4, 100, 0, 130)}, [](const ParameterModel& m) { return m.EqFreqIndex[4] == 100; }},
      {"frequency step", none, [](DeviceBackend& b) { return b.StepEq(5, EqField::Freq, +1); }, V::Queued,
       {Band(5, 1)}, [](const ParameterModel& m) { return m.EqFreqIndex[5] == 1; }},
      {"frequency step beyond the top", [](DeviceBackend& b) { b.SetEqFreq(5, 243); },
       [](DeviceBackend& b) { return b.StepEq(5, EqField::Freq, +1); }, V::Refused, {},
       [](const ParameterModel& m) { return m.EqFreqIndex[5] == 243; }},
      {"band 24 refused", none, [](DeviceBackend& b) { return b.SetEqGain(24, 1); }, V::Refused, {},
       [](const ParameterModel&) { return true; }},
      {"0 dB of High",
       [](DeviceBackend& b) {
         b.SetEqGain(0, 150);
         b.SetEqType(3, 2);
         b.SetEqGain(3, 60);
       },
       [](DeviceBackend& b) { return b.FlattenEq(kHigh); }, V::Queued,
       {Band(0, 0), Band(1, 0), Band(2, 0), Band(3, 0, 2), Band(4, 0), Band(5, 0)},
       [](const ParameterModel& m) { return m.EqPeakGainIndex[0] == 120 && m.EqShelfGainIndex[3] == 120; }},
      // Crossovers.
      {"high-pass above the table", none,
       [](DeviceBackend& b) { return b.SetCrossoverFreq(kHigh, Filter::HighPass, 500); }, V::Queued,
       {w::Frame(kDevice, w::kWrite, 0, 0, 1, w::CrossoverRecord(243, 0, 243, 0))},
       [](const ParameterModel& m) { return m.HpfFreqIndex[0] == 243; }},
      {"Main low-pass type 8", none, [](DeviceBackend& b) { return b.SetCrossoverType(kMain, Filter::LowPass, 8); },
       V::Queued, {"A5A5A504A1000400000800000000F308000052AA"},
       [](const ParameterModel& m) { return m.LpfType[3] == 8; }},
      {"type 9 refused", none, [](DeviceBackend& b) { return b.SetCrossoverType(kMid, Filter::HighPass, 9); },
       V::Refused, {}, [](const ParameterModel& m) { return m.HpfType[1] == 0; }},
      {"high-pass step below the bottom", none,
       [](DeviceBackend& b) { return b.StepCrossoverFreq(kMid, Filter::HighPass, -1); }, V::Refused, {},
       [](const ParameterModel& m) { return m.HpfFreqIndex[1] == 0; }},
      {"low-pass of 30 Hz", none,
       [](DeviceBackend& b) { return b.SetCrossoverFreqHz(kLow, Filter::LowPass, 30.0); }, V::Queued,
       {w::Frame(kDevice, w::kWrite, 0, 2, 1, w::CrossoverRecord(0, 0, 15, 0))},
       [](const ParameterModel& m) { return m.LpfFreqIndex[2] == 15; }},
      // Device settings.
      {"BTL mode 2", none, [](DeviceBackend& b) { return b.SetBtlMode(2); }, V::Queued, {Main(0, 301, 0, 0, 2)},
       [](const ParameterModel& m) { return m.BtlMode == 2; }},
      {"BTL mode 4 refused", none, [](DeviceBackend& b) { return b.SetBtlMode(4); }, V::Refused, {},
       [](const ParameterModel& m) { return m.BtlMode == 0; }},
      {"recoup", none, [](DeviceBackend& b) { return b.SetRecoup(true); }, V::Queued, {Main(1)},
       [](const ParameterModel& m) { return m.Recoup == 1; }},
      {"temperature threshold keeps the unit's ID", none, [](DeviceBackend& b) { return b.SetTempThreshold(7); },
       V::Queued, {w::Frame(kDevice, w::kWrite, 0, 0x21, 0, w::DeviceSettingsRecord(0, 0, 0, 5, 7))},
       [](const ParameterModel& m) { return m.TempThreshold == 7 && m.NewDeviceId == 5; }},
      {"temperature threshold off the table", none, [](DeviceBackend& b) { return b.SetTempThreshold(31); },
       V::Refused, {}, [](const ParameterModel& m) { return m.TempThreshold == 0; }},
      {"settings query", none, [](DeviceBackend& b) { return b.RequestDeviceSettings(); }, V::Queued,
       {w::Frame(kDevice, w::kRead, 0, 0x21, 0, w::Raw(8, 0))}, [](const ParameterModel&) { return true; }},
      // Addressing stays as it is while the link is up.
      {"broadcast while linked", none, [](DeviceBackend& b) { return b.SetBroadcast(true); }, V::LinkUp, {},
       [](const ParameterModel& m) { return m.NewDeviceId == 5; }},
      {"another unit while linked", none, [](DeviceBackend& b) { return b.SelectDevice(9); }, V::LinkUp, {},
       [](const ParameterModel& m) { return m.NewDeviceId == 5; }},
  };
  for (const VerbCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reconnect();  // a fresh connection for every case
    c.setup(Backend());
    ASSERT_TRUE(Settled(0, 0));
    const std::size_t from = Link().written.size();
    const std::int64_t start = TestClock().NowMs();
    const ParameterModel before = Backend().Model();
    EXPECT_EQ(c.call(Backend()), c.result);
    ASSERT_TRUE(Settled(from, c.frames.size()));
    EXPECT_EQ(Sent(from), c.frames);
    // The scan's pace: the first frame a scan tick and a send wait after the call, each next one a resume later.
    std::vector<std::int64_t> pace;
    for (std::size_t i = 0; i < c.frames.size(); ++i)
      pace.push_back(kFirstFrameMs + static_cast<std::int64_t>(i) * kNextFrameMs);
    EXPECT_EQ(SentAt(from, start), pace);
    EXPECT_TRUE(c.model(Backend().Model()));
    // A refusal leaves every field as it was.
    if (c.result == V::Refused || c.result == V::LinkUp) {
      EXPECT_EQ(test::ModelDiff(before, Backend().Model()), "");
    }
    EXPECT_EQ(Backend().Session().DeviceIndex, kDevice);
  }
}

// Without a link a verb still changes the model (the window shows it) but nothing is queued or sent.
TEST(ApiUnlinked, VerbsStoreInTheModelAndSendNothing) {
  App();
  test::FakeLink link;
  DeviceBackend backend;
  backend.SetSerialLink(&link);
  std::vector<ModelChange> changes;
  QObject::connect(&backend, &DeviceBackend::ModelChanged, [&](ModelChange c) { changes.push_back(c); });
  EXPECT_EQ(backend.SetOutGain(kHigh, 130), VerbResult::Stored);
  EXPECT_EQ(backend.SetEqPoint(7, 10, 20), VerbResult::Stored);
  EXPECT_EQ(backend.SetTempThreshold(3), VerbResult::Stored);
  EXPECT_EQ(backend.FlattenEq(kHigh), VerbResult::NoLink);
  EXPECT_EQ(backend.RequestDeviceSettings(), VerbResult::NoLink);
  EXPECT_EQ(backend.Model().OutGainIndex[0], 130);
  EXPECT_EQ(backend.Model().EqFreqIndex[7], 10);
  EXPECT_FALSE(backend.Session().commandSlots.AnyPending());
  EXPECT_TRUE(link.written.empty());
  EXPECT_EQ(changes, (std::vector<ModelChange>{{ModelChange::Output, kHigh}, {ModelChange::EqBand, 7},
                                                {ModelChange::Device, 0}}));
  // Broadcast mode: every frame goes to index 255; the threshold stays in the model.
  EXPECT_EQ(backend.SetBroadcast(true), VerbResult::Stored);
  EXPECT_EQ(backend.Session().DeviceIndex, kBroadcastIndex);
  EXPECT_EQ(backend.SetTempThreshold(4), VerbResult::InBroadcast);
  // A unit chosen meanwhile is remembered for the end of broadcast mode, which stays on.
  EXPECT_EQ(backend.SelectDevice(6), VerbResult::Stored);
  EXPECT_EQ(backend.Session().DeviceIndex, kBroadcastIndex);
  EXPECT_EQ(backend.SetBroadcast(false), VerbResult::Stored);
  EXPECT_EQ(backend.Session().DeviceIndex, 6);
}

// The ID assignment: refused without a link or for an ID out of range; the settings frame with the new ID goes to
// the old index, every later frame to the new one, and the operation ends with the unit's acknowledge.
TEST_F(Api, IdAssignmentWritesUnderTheOldIdAndEndsWithTheAcknowledge) {
  DeviceBackend& backend = Backend();
  test::FakeLink& link = Link();
  ASSERT_TRUE(Settled(0, 0));  // the settings query of the connect has gone
  IdAssignment op(backend);
  EXPECT_EQ(op.Begin(0), VerbResult::Refused);
  EXPECT_EQ(op.Begin(256), VerbResult::Refused);
  const std::size_t from = link.written.size();
  ASSERT_EQ(op.Begin(9), VerbResult::Queued);
  EXPECT_TRUE(op.Running());
  // A second long action is refused while it runs.
  IdAssignment other(backend);
  EXPECT_EQ(other.Begin(3), VerbResult::Busy);
  EXPECT_EQ(other.Result(), Outcome::Refused);
  ASSERT_TRUE(Settled(from, 1));
  EXPECT_EQ(Sent(from), std::vector<std::string>{w::Frame(kDevice, w::kWrite, 0, 0x21, 0,
                                                          w::DeviceSettingsRecord(0, 0, 0, 9, 0))});
  EXPECT_EQ(backend.Session().DeviceIndex, 8);
  EXPECT_TRUE(backend.Session().flags.AwaitIdAck);
  bool finished = false;
  QObject::connect(&op, &Operation::Finished, [&](bool done) { finished = done; });
  link.Feed(w::Frame(8, w::kAck, 0, 0x21, 0));
  EXPECT_TRUE(finished);
  EXPECT_EQ(op.Result(), Outcome::Done);
  EXPECT_FALSE(backend.Runner().Busy());
  backend.Disconnect();
  EXPECT_EQ(op.Begin(9), VerbResult::NoLink);
}

// An operation ends once, with its outcome: its own time-out, or the link lost under it.
TEST_F(Api, OperationsEndByTimeOutOrWithTheLink) {
  DeviceBackend& backend = Backend();
  test::FakeLink& link = Link();
  IdAssignment silent(backend);
  int silentEnds = 0;
  QObject::connect(&silent, &Operation::Finished, [&] { ++silentEnds; });
  const std::int64_t begun = TestClock().NowMs();
  ASSERT_EQ(silent.Begin(7), VerbResult::Queued);
  ASSERT_TRUE(Until([&] { return !silent.Running(); }));
  EXPECT_EQ(silent.Result(), Outcome::TimedOut);
  EXPECT_EQ(TestClock().NowMs() - begun, kIdAckTimeoutMs);
  EXPECT_FALSE(backend.Runner().Busy());
  // It awaits the acknowledge no longer: one that comes late is nobody's (no confirmation, no second end).
  EXPECT_FALSE(backend.Session().flags.AwaitIdAck);
  int acknowledged = 0;
  QObject::connect(&backend, &DeviceBackend::SettingsAcknowledged, [&] { ++acknowledged; });
  link.Feed(w::Frame(6, w::kAck, 0, 0x21, 0));
  EXPECT_EQ(acknowledged, 0);
  EXPECT_EQ(silentEnds, 1);

  IdAssignment cut(backend);
  int finishes = 0;
  QObject::connect(&cut, &Operation::Finished, [&] { ++finishes; });
  ASSERT_EQ(cut.Begin(8), VerbResult::Queued);
  link.Vanish();
  EXPECT_EQ(cut.Result(), Outcome::LinkLost);
  EXPECT_EQ(finishes, 1);
  EXPECT_FALSE(backend.Runner().Busy());
  EXPECT_FALSE(backend.Session().flags.AwaitIdAck);
}

// The COM menu's item k: another listed port is stored; an item off the list, the port already chosen and an entry
// without a port number (the list holds more names than the search matrix has rows) are refused and leave the port
// number as it was.
TEST(ApiUnlinked, AMenuPortIsStoredOrRefusedWithThePortNumberAsItWas) {
  App();
  DeviceBackend backend;
  QStringList paths;
  for (int i = 0; i < 256; ++i) paths << QStringLiteral("/fake/tty%1").arg(i, 3, 10, QLatin1Char('0'));
  backend.SetPortSource([paths] { return paths; });
  backend.SetPortPresence([](const QString&) { return true; });
  backend.Start();
  ASSERT_EQ(backend.Ports().PortNumbers()[254], kPortNotFound);  // 254 keys, 1..255 without 100
  const struct {
    int k;
    VerbResult result;
    int portNumber;
  } cases[] = {
      {2, VerbResult::Stored, 2},     {2, VerbResult::Refused, 2},   {255, VerbResult::Refused, 2},
      {0, VerbResult::Refused, 2},    {257, VerbResult::Refused, 2}, {254, VerbResult::Stored, 255},
      {256, VerbResult::Refused, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backend.ChooseMenuPort(c.k), c.result) << c.k;
    EXPECT_EQ(backend.Ports().PortNumber, c.portNumber) << c.k;
  }
}

// An action that owns the link takes the scan's whole chain with the poll: a slot frame taken and still waiting
// (Timer7) goes back to its slot and leaves after the action, and a resume due after a slot frame (Timer4) does not
// bring the poll and the scan back in the middle of it (they would answer into a transfer). Both come back after it.
TEST_F(Api, AnActionTakesTheScansChainAndGivesItBack) {
  DeviceBackend& backend = Backend();
  test::FakeLink& link = Link();
  ASSERT_TRUE(Settled(0, 0));
  const auto off = [&] {
    for (TimerId id : {TimerId::Timer1, TimerId::sendTimer, TimerId::intimer, TimerId::Timer7, TimerId::Timer4})
      if (backend.Timer(id).Enabled()) return false;
    return true;
  };

  // A gain change taken by the scan, waiting to go, when a store begins.
  ASSERT_EQ(backend.SetOutGain(kHigh, 130), VerbResult::Queued);
  ASSERT_TRUE(Until([&] { return backend.Timer(TimerId::Timer7).Enabled(); }));
  std::size_t from = link.written.size();
  GroupStore store(backend);
  ASSERT_EQ(store.Begin(0, "Bass"), VerbResult::Queued);
  EXPECT_TRUE(off());
  EXPECT_EQ(backend.Session().CurrentSlot, 0);
  EXPECT_TRUE(backend.Session().commandSlots.AnyPending());
  ASSERT_TRUE(Until([&] { return !store.Running(); }));
  ASSERT_TRUE(Settled(from, 2));
  // The store frame: group 1, Area 27, the name in a 20-byte field.
  w::Raw name{'B', 'a', 's', 's'};
  name.resize(20, 0);
  EXPECT_EQ(Sent(from),
            (std::vector<std::string>{w::Frame(kDevice, w::kWrite, 1, 0x27, 0, name), Channel(kHigh, 130)}));

  // The resume after a slot frame is due when a recall begins: nothing comes back until the recalled group does.
  ASSERT_EQ(backend.SetOutGain(kHigh, 131), VerbResult::Queued);
  ASSERT_TRUE(Until([&] { return backend.Timer(TimerId::Timer4).Enabled(); }));
  from = link.written.size();
  GroupRecall recall(backend);
  ASSERT_EQ(recall.Begin(0), VerbResult::Queued);
  EXPECT_TRUE(off());
  ASSERT_TRUE(Until([&] { return Sent(from).size() == 1; }));
  EXPECT_TRUE(off());
  link.Feed(test::NeutralBlockText());
  EXPECT_EQ(recall.Result(), Outcome::Done);
  EXPECT_TRUE(backend.Timer(TimerId::Timer1).Enabled());
  EXPECT_TRUE(backend.Timer(TimerId::sendTimer).Enabled());
}

// The upload of all groups counts every wait from the frame before it: a step that comes late lengthens its own gap
// and takes nothing from the next wait (the unit needs the whole 50 ms after a header and the whole second after a
// body). The event loop is held up on purpose: once when the first body is due, once when the second header is.
TEST_F(Api, AllGroupsUploadNeverShortensTheWaitAfterALateStep) {
  DeviceBackend& backend = Backend();
  test::ManualClock& clock = TestClock();
  ASSERT_TRUE(Settled(0, 0));
  const std::vector<std::string> blocks(kGroupCount, test::NeutralBlockText().substr(0, kBlockTextLength));
  AllGroupsUpload up(backend);
  std::vector<std::int64_t> sentAt;
  std::vector<std::unique_ptr<ClockTimer>> holdUps;
  const auto holdUp = [&](int afterMs) {
    holdUps.push_back(clock.MakeTimer(true, [&clock] { clock.Stall(70); }));
    holdUps.back()->Start(afterMs);
  };
  const std::int64_t start = clock.NowMs();
  QObject::connect(&backend, &DeviceBackend::Sent, &up, [&](const Bytes&) {
    sentAt.push_back(clock.NowMs() - start);
    // Header 1: the loop is busy when its body is due. Body 1: busy when the next header is due.
    if (sentAt.size() == 1) holdUp(20);
    if (sentAt.size() == 2) holdUp(980);
  });
  ASSERT_EQ(up.Begin(blocks), VerbResult::Queued);
  ASSERT_TRUE(Until([&] { return sentAt.size() >= 4; }));
  // Header 1 a step after the start; its body late (at 20 + 70 ms); header 2 late (its second from the body, plus
  // the 50 ms the loop was still busy); body 2 its full 50 ms after it.
  const std::int64_t h1 = kUploadStepMs;
  const std::int64_t b1 = h1 + 90;
  const std::int64_t h2 = b1 + 980 + 70;
  EXPECT_EQ(sentAt, (std::vector<std::int64_t>{h1, b1, h2, h2 + kHeaderToBodyMs}));
  EXPECT_TRUE(up.Running());
}

}  // namespace
}  // namespace k7310
