// The edit history of the device backend against a test link on the test clock: every kind of step undone and
// redone with the exact frames (an undo sends what the verb sends for the value before, a redo what the edit sent),
// a drag merged into one step, the limit, an undo that could not go staying where it was, a group recall undone by an
// upload of the block before, and what ends the history.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/device_backend.h"
#include "device/backend/id_assignment.h"
#include "presets/backend/group_actions.h"
#include "presets/backend/history_upload.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"
#include "protocol/value_tables.h"
#include "presets/group_file.h"
#include "tests/support/fake_link.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_app.h"
#include "tests/support/wire_frames.h"
#include "tests/unit/protocol_fixtures.h"

namespace k7310 {
namespace {

namespace w = test::wire;

constexpr int kDevice = 4;  // unit 5

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    backend.SetSerialLink(&link);
    backend.SetPortSource([] { return QStringList{QStringLiteral("/fake/ttyUSB0")}; });
    backend.SetPortPresence([](const QString&) { return true; });
    backend.Start();
    ASSERT_EQ(backend.SelectDevice(kDevice), VerbResult::Stored);
    Connect();
  }
  void TearDown() override { backend.SetSerialLink(nullptr); }

  void Connect() {
    ASSERT_EQ(backend.Connect(), VerbResult::Queued);
    link.Feed(test::NeutralBlockText());
    link.Feed(w::Frame(0, w::kData, 0, 0x26, 0, w::Raw(400, 0)));  // the names
    ASSERT_EQ(backend.State(), ConnectionState::Connected);
    ASSERT_TRUE(Settled());
  }
  // Runs the clock until nothing is pending, on its way or running.
  bool Settled() {
    return clock.AdvanceUntil(
        [&] {
          const DeviceSession& s = backend.Session();
          return !s.commandSlots.AnyPending() && s.CurrentSlot == 0 && !backend.Timer(TimerId::Timer7).Enabled() &&
                 !backend.Timer(TimerId::Timer4).Enabled() && !backend.Runner().Busy();
        },
        30000);
  }
  // What went on the line since `from`, without the status polls.
  std::vector<std::string> Sent(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < link.written.size(); ++i)
      if (link.written[i] != w::StatusQuery(kDevice)) out.push_back(link.written[i]);
    return out;
  }
  // Runs `act`, lets its frames go, and answers them.
  std::vector<std::string> FramesOf(const std::function<void()>& act) {
    const std::size_t from = link.written.size();
    act();
    EXPECT_TRUE(Settled());
    return Sent(from);
  }

  test::ManualClock clock;
  test::FakeLink link;
  DeviceBackend backend{clock};
  HistoryUpload upload{backend};
};

struct StepCase {
  const char* name;
  std::function<VerbResult(DeviceBackend&)> edit;
  // The verb a user would call to set the value back by hand.
  std::function<VerbResult(DeviceBackend&)> back;
};

// Each kind of change: undone, it sends exactly what the verb sends for the value before; redone, what the edit sent.
TEST_F(HistoryTest, EveryKindOfStepIsUndoneAndRedoneWithTheVerbsOwnFrames) {
  const std::vector<StepCase> cases = {
      {"gain", [](DeviceBackend& b) { return b.SetOutGainDb(kHigh, -3.0); },
       [](DeviceBackend& b) { return b.SetOutGain(kHigh, 200); }},
      {"gain step", [](DeviceBackend& b) { return b.StepOutGain(kMid, -4); },
       [](DeviceBackend& b) { return b.SetOutGain(kMid, 200); }},
      {"mute", [](DeviceBackend& b) { return b.ToggleOutOn(kLow); },
       [](DeviceBackend& b) { return b.SetOutOn(kLow, true); }},
      {"Main polarity", [](DeviceBackend& b) { return b.TogglePolarity(kMain); },
       [](DeviceBackend& b) { return b.SetPolarity(kMain, false); }},
      {"delay", [](DeviceBackend& b) { return b.SetDelayMs(kMid, 1.5); },
       [](DeviceBackend& b) { return b.SetDelay(kMid, 0); }},
      {"volume", [](DeviceBackend& b) { return b.SetMasterVolumeDb(-20.0); },
       [](DeviceBackend& b) { return b.SetMasterVolume(301); }},
      {"recoup", [](DeviceBackend& b) { return b.SetRecoup(true); },
       [](DeviceBackend& b) { return b.SetRecoup(false); }},
      {"limiter", [](DeviceBackend& b) { return b.SetLimiter(kHigh, LimiterField::Attack, 3); },
       [](DeviceBackend& b) { return b.SetLimiter(kHigh, LimiterField::Attack, 0); }},
      {"EQ frequency", [](DeviceBackend& b) { return b.SetEqFreqHz(2, 1000.0); },
       [](DeviceBackend& b) { return b.SetEqFreq(2, 0); }},
      {"EQ Q step", [](DeviceBackend& b) { return b.StepEq(7, EqField::Q, 5); },
       [](DeviceBackend& b) { return b.SetEqQ(7, 4); }},
      {"EQ gain", [](DeviceBackend& b) { return b.SetEqGainDb(20, -4.5); },
       [](DeviceBackend& b) { return b.SetEqGain(20, 120); }},
      {"EQ type", [](DeviceBackend& b) { return b.SetEqType(3, 2); },
       [](DeviceBackend& b) { return b.SetEqType(3, 0); }},
      {"EQ point", [](DeviceBackend& b) { return b.SetEqPoint(13, 100, 90); },
       [](DeviceBackend& b) { return b.SetEqPoint(13, 0, 120); }},
      {"crossover", [](DeviceBackend& b) { return b.SetCrossoverFreqHz(kMain, Filter::LowPass, 80.0); },
       [](DeviceBackend& b) { return b.SetCrossoverFreq(kMain, Filter::LowPass, 243); }},
      {"crossover type", [](DeviceBackend& b) { return b.SetCrossoverType(kLow, Filter::HighPass, 4); },
       [](DeviceBackend& b) { return b.SetCrossoverType(kLow, Filter::HighPass, 0); }},
      {"BTL", [](DeviceBackend& b) { return b.SetBtlMode(2); }, [](DeviceBackend& b) { return b.SetBtlMode(0); }},
      {"temperature", [](DeviceBackend& b) { return b.SetTempThreshold(5); },
       [](DeviceBackend& b) { return b.SetTempThreshold(0); }},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ParameterModel start = backend.Model();
    const std::string startBlock = ModelBlockText({}, start);
    const std::vector<std::string> edited = FramesOf([&] { ASSERT_EQ(c.edit(backend), VerbResult::Queued); });
    ASSERT_FALSE(edited.empty());
    ASSERT_TRUE(backend.EditHistory().CanUndo());
    const std::string after = ModelBlockText({}, backend.Model());

    const std::vector<std::string> undone = FramesOf([&] { ASSERT_EQ(backend.Undo(), VerbResult::Queued); });
    EXPECT_EQ(ModelBlockText({}, backend.Model()), startBlock);
    EXPECT_EQ(backend.Model().TempThreshold, start.TempThreshold);
    const std::vector<std::string> redone = FramesOf([&] { ASSERT_EQ(backend.Redo(), VerbResult::Queued); });
    EXPECT_EQ(redone, edited);
    EXPECT_EQ(ModelBlockText({}, backend.Model()), after);
    // The same value set back by hand: the frames an undo sends.
    EXPECT_EQ(FramesOf([&] { c.back(backend); }), undone);
    EXPECT_NE(undone, edited);
  }
  // The user's own "back" edits are steps of their own; each case added two.
  EXPECT_EQ(backend.EditHistory().Done().size(), 2 * cases.size());
  EXPECT_FALSE(backend.EditHistory().CanRedo());
}

TEST_F(HistoryTest, ANewEditDropsWhatWasUndoneAndAValueSetAgainIsNoStep) {
  ASSERT_EQ(backend.SetOutGain(kHigh, 150), VerbResult::Queued);
  ASSERT_EQ(backend.Undo(), VerbResult::Queued);
  ASSERT_TRUE(backend.EditHistory().CanRedo());
  ASSERT_EQ(backend.SetOutGain(kHigh, 200), VerbResult::Queued);  // the value it holds
  EXPECT_TRUE(backend.EditHistory().CanRedo());
  ASSERT_EQ(backend.SetOutGain(kHigh, 180), VerbResult::Queued);
  EXPECT_FALSE(backend.EditHistory().CanRedo());
  EXPECT_EQ(backend.EditHistory().Done().size(), 1u);
  EXPECT_EQ(backend.Redo(), VerbResult::Refused);
}

// A marker dragged through 40 positions, and the fader in the same gesture: one step, whose undo sends one frame
// per field with the values before the drag.
TEST_F(HistoryTest, AGestureIsOneStepWithTheFirstBeforeAndTheLastAfter) {
  const ParameterModel start = backend.Model();
  backend.BeginGesture();
  for (int i = 1; i <= 40; ++i) backend.SetEqPoint(8, 100 + i, 120 - i);
  for (int i = 1; i <= 10; ++i) backend.SetOutGain(kMid, 200 - i);
  backend.EndGesture();
  ASSERT_TRUE(Settled());
  const History& h = backend.EditHistory();
  ASSERT_EQ(h.Done().size(), 1u);
  const HistoryStep& step = h.NextUndo();
  ASSERT_EQ(step.changes.size(), 2u);
  EXPECT_EQ(step.changes[0], (FieldChange{HistoryField::EqPoint, 8, {0, 120}, {140, 80}}));
  EXPECT_EQ(step.changes[1], (FieldChange{HistoryField::OutGain, kMid, {200, 0}, {190, 0}}));
  EXPECT_EQ(StepLabel(step), "Mid gain -1.0 dB");

  const std::vector<std::string> undone = FramesOf([&] { ASSERT_EQ(backend.Undo(), VerbResult::Queued); });
  EXPECT_EQ(undone, (std::vector<std::string>{w::ChannelWrite(start, kDevice, kMid),
                                              w::EqBandWrite(start, kDevice, 8)}));
  EXPECT_EQ(ModelBlockText({}, backend.Model()), ModelBlockText({}, start));

  // A drag that ends where it began leaves no step.
  backend.BeginGesture();
  backend.SetMasterVolume(100);
  backend.SetMasterVolume(301);
  backend.EndGesture();
  EXPECT_EQ(h.Done().size(), 0u);
  EXPECT_EQ(h.UndoneSteps().size(), 1u);
}

TEST_F(HistoryTest, FlatteningAChannelIsOneStep) {
  for (int k = 0; k < 6; ++k) backend.SetEqGain(k, 100 + k);
  ASSERT_TRUE(Settled());
  ASSERT_EQ(backend.FlattenEq(kHigh), VerbResult::Queued);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(StepLabel(backend.EditHistory().NextUndo()), "High 0 dB");
  const std::vector<std::string> undone = FramesOf([&] { ASSERT_EQ(backend.Undo(), VerbResult::Queued); });
  ASSERT_EQ(undone.size(), 6u);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(backend.Model().EqPeakGainIndex[static_cast<std::size_t>(k)], 100 + k);
}

TEST_F(HistoryTest, TheOldestStepIsDroppedBeyondTheLimit) {
  for (int i = 0; i < kHistoryLimit + 5; ++i) backend.SetDelay(kHigh, i + 1);
  const History& h = backend.EditHistory();
  ASSERT_EQ(h.Done().size(), static_cast<std::size_t>(kHistoryLimit));
  EXPECT_EQ(h.Done().front().changes.front().before[0], 5);
  for (int i = 0; i < kHistoryLimit; ++i) ASSERT_EQ(backend.Undo(), VerbResult::Queued);
  EXPECT_EQ(backend.Undo(), VerbResult::Refused);
  EXPECT_EQ(backend.Model().OutDelay[kHigh], 5);
}

// While a long action holds the link an undo is refused and the step stays; a frame of an undo the link could not
// write puts the step back, and the next undo sends it again.
TEST_F(HistoryTest, AnUndoThatCouldNotGoStaysOnTheStack) {
  ASSERT_EQ(backend.SetOutGain(kHigh, 150), VerbResult::Queued);
  ASSERT_TRUE(Settled());
  std::vector<QString> failed;
  QObject::connect(&backend, &DeviceBackend::HistoryReplayFailed,
                   [&](bool, const QString& label, const QString& why) { failed.push_back(label + ": " + why); });
  GroupRecall recall(backend);
  ASSERT_EQ(recall.Begin(0), VerbResult::Queued);
  EXPECT_EQ(backend.Undo(), VerbResult::Busy);
  EXPECT_EQ(backend.EditHistory().Done().size(), 1u);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0], QStringLiteral("High gain -5.0 dB: a long action runs"));
  recall.Cancel();
  ASSERT_TRUE(clock.AdvanceUntil([&] { return !recall.Running(); }, 20000));
  ASSERT_TRUE(Settled());
  ASSERT_TRUE(backend.EditHistory().CanUndo());

  link.failWrites = true;
  ASSERT_EQ(backend.Undo(), VerbResult::Queued);
  EXPECT_FALSE(backend.EditHistory().CanUndo());
  ASSERT_TRUE(clock.AdvanceUntil([&] { return backend.SendFailures() > 0; }, 5000));
  EXPECT_TRUE(backend.EditHistory().CanUndo());
  EXPECT_FALSE(backend.EditHistory().CanRedo());
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_TRUE(failed[1].contains(QStringLiteral("could not be written")));
  link.failWrites = false;
  ASSERT_TRUE(Settled());
  const std::vector<std::string> again = FramesOf([&] { ASSERT_EQ(backend.Undo(), VerbResult::Queued); });
  EXPECT_EQ(again, std::vector<std::string>{w::ChannelWrite(backend.Model(), kDevice, kHigh)});
  EXPECT_EQ(backend.Model().OutGainIndex[kHigh], 200);
}

// A recall is one step: its undo uploads the block the unit held before into the active set (header, 100 ms, body),
// its redo the recalled block.
TEST_F(HistoryTest, ARecallIsUndoneByUploadingTheBlockBefore) {
  ASSERT_EQ(backend.SetOutGain(kLow, 150), VerbResult::Queued);
  ASSERT_TRUE(Settled());
  const std::string before = backend.ModelBlock();
  GroupRecall recall(backend);
  const std::size_t from = link.written.size();
  ASSERT_EQ(recall.Begin(2), VerbResult::Queued);
  ASSERT_TRUE(clock.AdvanceUntil([&] { return Sent(from).size() == 1; }, 5000));
  std::string recalled = test::NeutralBlockText();
  test::PutByte(recalled, BlockRecordOffset(BlockRecordIndex(kHigh, 0)), 100);  // High gain
  test::PutByte(recalled, 330, BlockChecksum(recalled));
  link.Feed(recalled);
  ASSERT_EQ(recall.Result(), Outcome::Done);
  ASSERT_TRUE(Settled());
  const History& h = backend.EditHistory();
  ASSERT_EQ(h.Done().size(), 2u);
  EXPECT_EQ(h.NextUndo().kind, HistoryStep::Kind::ActiveBlock);
  EXPECT_EQ(StepLabel(h.NextUndo()), "Recall group 3");
  EXPECT_EQ(h.NextUndo().blockBefore, before);
  EXPECT_EQ(backend.Model().OutGainIndex[kHigh], 100);

  const std::vector<std::string> undone = FramesOf([&] { ASSERT_EQ(backend.Undo(), VerbResult::Queued); });
  const Bytes body = BuildBlockBody(before, kDevice, 0);
  EXPECT_EQ(undone, (std::vector<std::string>{ToHexText(WriteBlockHeader(kDevice)), ToHexText(body)}));
  EXPECT_EQ(backend.Model().OutGainIndex[kHigh], 200);
  EXPECT_EQ(backend.Model().OutGainIndex[kLow], 150);
  EXPECT_EQ(h.Done().size(), 1u);
  ASSERT_TRUE(h.CanRedo());

  const std::vector<std::string> redone = FramesOf([&] { ASSERT_EQ(backend.Redo(), VerbResult::Queued); });
  ASSERT_EQ(redone.size(), 2u);
  EXPECT_EQ(redone[1], ToHexText(BuildBlockBody(h.NextUndo().blockAfter, kDevice, 0)));
  EXPECT_EQ(backend.Model().OutGainIndex[kHigh], 100);
}

// A store over a named group reads the group first; its undo restores that group with its name (into the active set,
// stored under the name a second later, the active set put back as the model shows it), its redo what was stored.
TEST_F(HistoryTest, AStoreIsUndoneByRestoringTheGroupAndItsName) {
  // The unit acknowledges a store frame 5 ms after it.
  std::vector<std::unique_ptr<ClockTimer>> acks;
  QObject::connect(&backend, &DeviceBackend::Sent, &link, [&](const Bytes& f) {
    if (f.size() != 32 || f[6] != 0x27) return;
    acks.push_back(clock.MakeTimer(true, [this] { link.Feed(w::Frame(kDevice, w::kAck, 0, 0, 0)); }));
    acks.back()->Start(5);
  });
  link.Feed(w::Frame(0, w::kData, 0, 0x26, 0, [] {
    w::Raw names(400, 0);
    const std::string hall = "Hall";
    std::copy(hall.begin(), hall.end(), names.begin() + 20);  // group 2's name
    return names;
  }()));
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(backend.Session().GroupName[1].data())), "Hall");
  ASSERT_EQ(backend.SetOutGain(kHigh, 150), VerbResult::Queued);
  ASSERT_TRUE(Settled());
  const std::string active = backend.ModelBlock();

  GroupStore store(backend);
  std::size_t from = link.written.size();
  ASSERT_EQ(store.Begin(1, "Bass"), VerbResult::Queued);
  ASSERT_TRUE(clock.AdvanceUntil([&] { return Sent(from).size() == 1; }, 5000));
  EXPECT_EQ(Sent(from), std::vector<std::string>{ToHexText(ReadStoredGroup(kDevice, 2))});
  w::Raw payload(320, 0);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<int>(i % 7);
  const std::string held = w::Frame(kDevice, w::kData, 2, 0x29, 0, payload);
  link.Feed(held);
  ASSERT_TRUE(Settled());
  ASSERT_EQ(store.Result(), Outcome::Done);
  w::Raw bass{'B', 'a', 's', 's'};
  bass.resize(20, 0);
  EXPECT_EQ(Sent(from)[1], w::Frame(kDevice, w::kWrite, 2, 0x27, 0, bass));
  const History& h = backend.EditHistory();
  ASSERT_EQ(h.NextUndo().kind, HistoryStep::Kind::StoredGroup);
  EXPECT_EQ(StepLabel(h.NextUndo()), "Store group 2 \"Bass\"");
  EXPECT_EQ(h.NextUndo().blockBefore, held);
  EXPECT_EQ(h.NextUndo().nameBefore, "Hall");

  from = link.written.size();
  ASSERT_EQ(backend.Undo(), VerbResult::Queued);
  ASSERT_TRUE(Settled());
  const Bytes back = BuildBlockBody(held, kDevice, 0), put = BuildBlockBody(active, kDevice, 0);
  const std::vector<std::string> restored = Sent(from);
  ASSERT_EQ(restored.size(), 5u);
  EXPECT_EQ(restored[0], ToHexText(WriteBlockHeader(kDevice)));
  EXPECT_EQ(restored[1], ToHexText(back));
  w::Raw hall{'H', 'a', 'l', 'l'};
  hall.resize(20, 0);
  EXPECT_EQ(restored[2], w::Frame(kDevice, w::kWrite, 2, 0x27, 0, hall));
  EXPECT_EQ(restored[4], ToHexText(put));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(backend.Session().GroupName[1].data())), "Hall");
  EXPECT_EQ(backend.ModelBlock(), active);
  ASSERT_TRUE(h.CanRedo());
  EXPECT_EQ(h.Done().size(), 1u);

  from = link.written.size();
  ASSERT_EQ(backend.Redo(), VerbResult::Queued);
  ASSERT_TRUE(Settled());
  ASSERT_EQ(Sent(from).size(), 5u);
  EXPECT_EQ(Sent(from)[1], ToHexText(BuildBlockBody(active, kDevice, 0)));
  EXPECT_EQ(Sent(from)[2], w::Frame(kDevice, w::kWrite, 2, 0x27, 0, bass));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(backend.Session().GroupName[1].data())), "Bass");
}

// A reconnect, a closed link, a block from the unit that differs from the history's view and a new ID each end the
// history; nothing of it is applied afterwards.
TEST_F(HistoryTest, TheHistoryEndsWhenTheUnitMayNotBeTheOneItWasMadeOn) {
  std::vector<HistoryEnd> ends;
  QObject::connect(&backend, &DeviceBackend::HistoryEnded, [&](HistoryEnd why) { ends.push_back(why); });
  const History& h = backend.EditHistory();

  backend.SetOutGain(kHigh, 150);
  Connect();
  EXPECT_TRUE(h.Empty());
  EXPECT_EQ(h.EndReason(), HistoryEnd::Connect);
  EXPECT_EQ(backend.Undo(), VerbResult::Refused);

  backend.SetOutGain(kHigh, 160);
  backend.Disconnect();
  EXPECT_TRUE(h.Empty());
  Connect();

  // The unit's own group, as the history sees it: the history stays.
  backend.SetOutGain(kHigh, 170);
  ASSERT_TRUE(Settled());
  std::string same = backend.ModelBlock();
  link.Feed(same);
  EXPECT_FALSE(h.Empty());
  // Another group: it ends.
  std::string other = same;
  test::PutByte(other, BlockRecordOffset(BlockRecordIndex(kMid, 0)), 10);
  link.Feed(other);
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(h.Empty());
  EXPECT_EQ(h.EndReason(), HistoryEnd::OtherBlock);

  backend.SetOutGain(kHigh, 180);
  IdAssignment id(backend);
  ASSERT_EQ(id.Begin(9), VerbResult::Queued);
  ASSERT_TRUE(clock.AdvanceUntil([&] { return backend.Session().flags.AwaitIdAck; }, 5000));
  link.Feed(w::Frame(8, w::kAck, 0, 0x21, 0));
  ASSERT_EQ(id.Result(), Outcome::Done);
  EXPECT_TRUE(h.Empty());
  EXPECT_EQ(ends, (std::vector<HistoryEnd>{HistoryEnd::Connect, HistoryEnd::LinkClosed, HistoryEnd::OtherBlock,
                                           HistoryEnd::NewId}));
  EXPECT_STREQ(HistoryEndLine(HistoryEnd::NewId), "The history ended: the unit took a new ID, which cannot be undone.");
}

TEST(HistoryLabels, NameTheStepInTheWindowsWords) {
  HistoryStep step;
  step.changes = {{HistoryField::EqPoint, 8, {0, 120}, {NearestIndex(FreqTable, 1000.0), 98}}};
  EXPECT_EQ(StepLabel(step), "Mid EQ band 3 1.00 kHz -4.4 dB");
  step.changes = {{HistoryField::OutGain, kHigh, {200, 0}, {170, 0}}};
  EXPECT_EQ(StepLabel(step), "High gain -3.0 dB");
  HistoryWords zh;
  zh.channels = {"高音", "中音", "低音", "主通道"};
  zh.gain = "增益";
  EXPECT_EQ(StepLabel(step, zh), "高音 增益 -3.0 dB");
}

}  // namespace
}  // namespace k7310
