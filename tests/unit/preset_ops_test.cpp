// The preset operations against a backend linked to a unit over a test link: the exact frames of each, in order and
// at their exact pace, the status poll, slot scan and no-answer watchdog taken while one runs and given
// back as its ending says, the routing flag it set cleared on every ending, and its refusals. Expected frames are
// written out from the wire layout (tests/support/wire_frames.h), a few as literal hex. Qt Core only.
//
// Everything runs on the test clock: the waits of an operation (up to 16 s, 22 s for an upload of 20 groups) take no
// time, each frame goes at an exact moment, and the unit's replies come on the same clock.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "backend/device_backend.h"
#include "link/usb_link.h"
#include "presets/backend/compare_send.h"
#include "presets/backend/group_actions.h"
#include "presets/backend/group_restore.h"
#include "protocol/catalogue.h"
#include "tests/support/backend_probe.h"
#include "tests/support/fake_link.h"
#include "tests/support/fake_usb_platform.h"
#include "tests/support/manual_clock.h"
#include "tests/support/wire_frames.h"
#include "tests/unit/protocol_fixtures.h"
#include "tests/support/test_app.h"

#ifdef QT_WIDGETS_LIB
#error "the preset operations' tests must not link Qt Widgets"
#endif

namespace k7310 {
namespace {

namespace w = test::wire;

using test::App;

constexpr int kDevice = 4;        // unit 5
constexpr int kLimitMs = 40000;   // on the test clock: what must happen does so within this
constexpr int kReplyMs = 5;       // the unit's replies come this long after the request
constexpr int kHighGainByte = 10;  // block byte of output High's gain index

// --- Blocks and frames as the other end of the line sees them ---------------------------------------------------

w::Raw PayloadOf(const std::string& block) {
  Bytes bytes;
  EXPECT_TRUE(ParseHexText(block.substr(20, 640), bytes));
  return w::Raw(bytes.begin(), bytes.end());
}

// A block reply of a unit: the active group (area 28) or stored group n (area 29), with the payload given.
std::string ActiveBlock(int device, const w::Raw& payload) { return w::Frame(device, w::kData, 0, 0x28, 0, payload); }
std::string StoredBlock(int device, int n, const w::Raw& payload) {
  return w::Frame(device, w::kData, n, 0x29, 0, payload);
}

// The neutral group with output High's gain at `gain`.
w::Raw NeutralPayload(int gain = 200) {
  w::Raw p = PayloadOf(test::NeutralBlockText());
  p[kHighGainByte - 10] = gain;
  return p;
}

// An upload as header (ten bytes) and body (payload, checksum, end byte): together the write frame of the block.
struct Upload {
  std::string header;
  std::string body;
};
Upload UploadOf(int device, int group, const w::Raw& payload) {
  const std::string frame = w::Frame(device, w::kWrite, group, group == 0 ? 0x28 : 0x29, 0, payload);
  return {frame.substr(0, 20), frame.substr(20)};
}

std::string NamesReply(int device) { return w::Frame(device, w::kData, 0, 0x26, 0, w::Raw(400, 0)); }
std::string StoreAck(int device) { return w::Frame(device, w::kAck, 0, 0, 0); }

std::vector<std::string> TwentyBlocks(int device, const std::function<w::Raw(int)>& payload) {
  std::vector<std::string> blocks;
  for (int n = 1; n <= kGroupCount; ++n) blocks.push_back(StoredBlock(device, n, payload(n)));
  return blocks;
}

// --- A backend linked to a unit ----------------------------------------------------------------------------------

// Watches an operation: its endings, completions and progress.
struct Watch {
  explicit Watch(Operation& op) {
    QObject::connect(&op, &Operation::Finished, [this](bool completed) {
      ++finishes;
      this->completed = completed;
    });
    QObject::connect(&op, &Operation::Progress, [this](int p) { progress.push_back(p); });
  }
  int finishes = 0;
  bool completed = false;
  std::vector<int> progress;
};

struct Sent {
  std::int64_t ms;
  std::string hex;
};

// What the backend runs of the link's traffic.
struct Traffic {
  bool poll;
  bool scan;
  bool watchdog;
  bool operator==(const Traffic&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Traffic& t) {
  return os << "poll " << t.poll << ", scan " << t.scan << ", watchdog " << t.watchdog;
}
constexpr Traffic kQuiet{false, false, false};
constexpr Traffic kPollAndScan{true, true, false};
constexpr Traffic kScanOnly{false, true, false};

// Records every frame the backend sends with the time it went on the backend's clock.
struct Recorder {
  Recorder(DeviceBackend& backend, test::ManualClock& clock) : clock(clock) {
    QObject::connect(&backend, &DeviceBackend::Sent,
                     [this](const Bytes& f) { sent.push_back({this->clock.NowMs(), ToHexText(f)}); });
  }
  std::size_t Mark() const { return sent.size(); }
  std::vector<std::string> Since(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < sent.size(); ++i) out.push_back(sent[i].hex);
    return out;
  }
  std::int64_t Now() const { return clock.NowMs(); }
  test::ManualClock& clock;
  std::vector<Sent> sent;
};

// A backend over a test link on the test clock, connected to unit `device + 1` (its group applied, its names in, the
// device settings asked, the poll running), or linked in broadcast mode.
struct Bench {
  explicit Bench(int device) : rec(backend, clock) {
    backend.SetSerialLink(&link);
    backend.SetPortSource([] { return QStringList{QStringLiteral("/fake/ttyUSB0")}; });
    backend.SetPortPresence([](const QString&) { return true; });
    backend.Start();
    if (device == kBroadcastIndex) {
      EXPECT_EQ(backend.SetBroadcast(true), VerbResult::Stored);
      EXPECT_EQ(backend.Connect(), VerbResult::Stored);
      backend.ConfirmBroadcast();
      EXPECT_EQ(backend.State(), ConnectionState::Broadcast);
      return;
    }
    EXPECT_EQ(backend.SelectDevice(device), VerbResult::Stored);
    EXPECT_EQ(backend.Connect(), VerbResult::Queued);
    link.Feed(test::NeutralBlockText());
    link.Feed(NamesReply(device));
    EXPECT_EQ(backend.State(), ConnectionState::Connected);
    // The device settings query the names raised has gone, and the poll runs again after it.
    EXPECT_TRUE(Until([&] {
      return !backend.Session().commandSlots.AnyPending() && backend.Session().CurrentSlot == 0 &&
             !backend.Timer(TimerId::Timer7).Enabled() && !backend.Timer(TimerId::Timer4).Enabled() &&
             backend.Timer(TimerId::Timer1).Enabled();
    }));
  }
  ~Bench() { backend.SetSerialLink(nullptr); }

  Traffic Now() const {
    return {backend.Timer(TimerId::Timer1).Enabled(), backend.Timer(TimerId::sendTimer).Enabled(),
            backend.Timer(TimerId::intimer).Enabled()};
  }
  const RoutingFlags& Flags() const { return backend.Session().flags; }
  // Runs the clock until `done` holds: false when it did not within kLimitMs.
  bool Until(const std::function<bool()>& done) { return clock.AdvanceUntil(done, kLimitMs); }
  bool WaitEnd(const Watch& watch) {
    return Until([&] { return watch.finishes > 0; });
  }
  bool WaitSent(std::size_t count, std::size_t from) {
    return Until([&] { return rec.Mark() >= from + count; });
  }
  // The unit's reply, kReplyMs from now.
  void Reply(const std::string& hex) {
    replies.push_back(clock.MakeTimer(true, [this, hex] { link.Feed(hex); }));
    replies.back()->Start(kReplyMs);
  }

  test::ManualClock clock;
  test::FakeLink link;
  DeviceBackend backend{clock};
  Recorder rec;
  std::vector<std::unique_ptr<ClockTimer>> replies;
};

class OpsFixture : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  Bench& Link(int device = kDevice) {
    bench.reset();
    bench = std::make_unique<Bench>(device);
    return *bench;
  }
  std::unique_ptr<Bench> bench;
};

// Fast cases.
class PresetOps : public OpsFixture {};
// Cases that wait for a time-out of their own, or the 8 s a one-group upload keeps the link.
class PresetOpsLongWaits : public OpsFixture {};
// The 20 steps of an all-groups download, and its time-out.
class PresetOpsDownloads : public OpsFixture {};
// The 20 steps of an all-groups upload.
class PresetOpsUploads : public OpsFixture {};

// Expects each frame to follow the one before it (the first: `start`) by exactly the given pause.
void ExpectPaces(const std::vector<Sent>& sent, std::size_t from, std::int64_t start, const std::vector<int>& pauses) {
  ASSERT_GE(sent.size(), from + pauses.size());
  std::vector<std::int64_t> gaps;
  std::int64_t before = start;
  for (std::size_t i = 0; i < pauses.size(); ++i) {
    gaps.push_back(sent[from + i].ms - before);
    before = sent[from + i].ms;
  }
  EXPECT_EQ(gaps, std::vector<std::int64_t>(pauses.begin(), pauses.end())) << "the gaps before each frame";
}

// A new operation of type Op on the backend, kept in `ops`.
template <typename Op>
Op& Keep(std::vector<std::unique_ptr<Operation>>& ops, DeviceBackend& backend) {
  ops.push_back(std::make_unique<Op>(backend));
  return static_cast<Op&>(*ops.back());
}

// --- Refusals ---------------------------------------------------------------------------------------------------

TEST_F(PresetOps, EachBeginRefusesWithoutALinkBadInputAnotherActionAndReadsInBroadcast) {
  const std::string block = ActiveBlock(kDevice, NeutralPayload());
  const std::vector<std::string> twenty = TwentyBlocks(kDevice, [](int n) { return w::Raw(320, n); });
  std::string nonHex = block;
  nonHex[100] = 'G';
  std::vector<std::string> nineteen = twenty;
  nineteen.pop_back();
  std::vector<std::string> oneBad = twenty;
  oneBad[7] = nonHex;
  // One digit changed (High's gain): the checksum no longer fits.
  std::string changed = block;
  changed[21] = changed[21] == '0' ? '1' : '0';
  std::vector<std::string> oneChanged = twenty;
  oneChanged[19] = changed;

  struct Start {
    const char* what;
    std::function<VerbResult(DeviceBackend&)> begin;
  };
  // The operations live until the end of the test, so that one refused can be asked for its result.
  std::vector<std::unique_ptr<Operation>> ops;
  const auto recall = [&](int item) {
    return [&, item](DeviceBackend& b) { return Keep<GroupRecall>(ops, b).Begin(item); };
  };
  const auto store = [&](int item) {
    return [&, item](DeviceBackend& b) { return Keep<GroupStore>(ops, b).Begin(item, "Hall"); };
  };
  const auto saveOne = [&](DeviceBackend& b) { return Keep<ActiveGroupSave>(ops, b).Begin(); };
  const auto saveAll = [&](DeviceBackend& b) { return Keep<AllGroupsSave>(ops, b).Begin(); };
  const auto upload = [&](std::string text) {
    return [&, text](DeviceBackend& b) { return Keep<ActiveGroupUpload>(ops, b).Begin(text); };
  };
  const auto uploadAll = [&](std::vector<std::string> blocks) {
    return [&, blocks](DeviceBackend& b) { return Keep<AllGroupsUpload>(ops, b).Begin(blocks); };
  };
  const auto fromDevice = [&](int id) {
    return [&, id](DeviceBackend& b) { return Keep<InitialDataLoad>(ops, b).BeginFromDevice(id); };
  };
  const auto fromFile = [&](std::string text) {
    return [&, text](DeviceBackend& b) { return Keep<InitialDataLoad>(ops, b).BeginFromFile(text); };
  };
  const std::vector<Start> valid = {
      {"recall", recall(0)},           {"store", store(7)},        {"save one", saveOne},
      {"save all", saveAll},           {"upload", upload(block)},  {"upload all", uploadAll(twenty)},
      {"from a unit", fromDevice(255)}, {"from a file", fromFile(block)},
  };

  // No link: nothing starts.
  {
    test::FakeLink link;
    DeviceBackend backend;
    backend.SetSerialLink(&link);
    for (const Start& s : valid) EXPECT_EQ(s.begin(backend), VerbResult::NoLink) << s.what;
    EXPECT_TRUE(link.written.empty());
    EXPECT_FALSE(backend.Runner().Busy());
    backend.SetSerialLink(nullptr);
    ops.clear();
  }

  // Bad input: refused before anything runs.
  Bench& b = Link();
  const std::size_t mark = b.rec.Mark();
  const std::vector<Start> bad = {
      {"recall item -1", recall(-1)},
      {"recall item 8", recall(8)},
      {"store item 8", store(8)},
      {"store item -1", store(-1)},
      {"upload of 663 characters", upload(block.substr(0, 663))},
      {"upload of 666 characters", upload(block + "00")},
      {"upload with a pair that is no hex number", upload(nonHex)},
      {"upload of nothing", upload("")},
      {"upload of a block whose checksum does not fit", upload(changed)},
      {"upload of 20 groups, the last one's checksum not fitting", uploadAll(oneChanged)},
      {"initial data from a block whose checksum does not fit", fromFile(changed)},
      {"upload of 19 groups", uploadAll(nineteen)},
      {"upload of 20 groups, one damaged", uploadAll(oneBad)},
      {"source ID 0", fromDevice(0)},
      {"source ID 256", fromDevice(256)},
      {"initial data from a damaged block", fromFile(nonHex)},
  };
  for (const Start& s : bad) {
    EXPECT_EQ(s.begin(b.backend), VerbResult::Refused) << s.what;
    EXPECT_FALSE(b.backend.Runner().Busy()) << s.what;
  }
  EXPECT_TRUE(b.rec.Since(mark).empty());
  EXPECT_EQ(b.Now(), kPollAndScan);

  // Another action runs: every other one is refused (and so is a connect), and nothing of them is sent.
  GroupRecall running(b.backend);
  ASSERT_EQ(running.Begin(1), VerbResult::Queued);
  for (const Start& s : valid) {
    EXPECT_EQ(s.begin(b.backend), VerbResult::Busy) << s.what;
    EXPECT_EQ(ops.back()->Result(), Outcome::Refused) << s.what;
    EXPECT_FALSE(ops.back()->Running()) << s.what;
  }
  EXPECT_EQ(b.backend.Connect(), VerbResult::Busy);
  EXPECT_EQ(b.backend.Runner().Current(), &running);
  EXPECT_TRUE(b.rec.Since(mark).empty());  // the recall itself goes after its settling pause
  b.backend.Disconnect();
  EXPECT_EQ(running.Result(), Outcome::LinkLost);

  // Broadcast mode: nothing answers, so the reads are refused; a store goes to every unit and awaits nothing.
  Bench& all = Link(kBroadcastIndex);
  const std::size_t from = all.rec.Mark();
  EXPECT_EQ(recall(0)(all.backend), VerbResult::InBroadcast);
  EXPECT_EQ(saveOne(all.backend), VerbResult::InBroadcast);
  EXPECT_EQ(saveAll(all.backend), VerbResult::InBroadcast);
  EXPECT_FALSE(all.backend.Runner().Busy());
  EXPECT_TRUE(all.rec.Since(from).empty());
  GroupStore broadcastStore(all.backend);
  Watch watch(broadcastStore);
  ASSERT_EQ(broadcastStore.Begin(0, "Hall"), VerbResult::Queued);
  EXPECT_FALSE(all.Flags().AwaitSaveAck);
  ASSERT_TRUE(all.WaitEnd(watch));
  EXPECT_EQ(all.rec.Since(from),
            std::vector<std::string>{w::Frame(255, w::kWrite, 1, 0x27, 0,
                                              {'H', 'a', 'l', 'l', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})});
}

// --- Recall and store -------------------------------------------------------------------------------------------

TEST_F(PresetOps, RecallSendsItsFrameAndEndsWhenTheParserHasAppliedTheGroup) {
  Bench& b = Link();
  GroupRecall recall(b.backend);
  Watch watch(recall);
  int applied = 0;
  QObject::connect(&b.backend, &DeviceBackend::ModelApplied, [&] { ++applied; });
  const std::size_t mark = b.rec.Mark();
  const std::int64_t begun = b.rec.Now();
  ASSERT_EQ(recall.Begin(2), VerbResult::Queued);
  EXPECT_EQ(b.Now(), kQuiet);
  EXPECT_TRUE(b.Flags().AwaitRecall);
  ASSERT_TRUE(b.WaitSent(1, mark));
  // Group 3 of unit 5, after the settling pause.
  EXPECT_EQ(b.rec.Since(mark), std::vector<std::string>{"A5A5A504A203280000008DAA"});
  ExpectPaces(b.rec.sent, mark, begun, {kRecallSettleMs});

  b.link.Feed(ActiveBlock(kDevice, NeutralPayload(130)));
  EXPECT_EQ(watch.finishes, 1);
  EXPECT_TRUE(watch.completed);
  EXPECT_EQ(recall.Result(), Outcome::Done);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(b.backend.Model().OutGainIndex[0], 130);
  EXPECT_FALSE(b.Flags().AwaitRecall);
  // The device settings are asked next (the last-group label follows), not the names.
  EXPECT_TRUE(b.backend.Session().commandSlots.IsPending(kQueryDeviceSettingsSlot));
  EXPECT_EQ(b.Now(), kPollAndScan);
  ASSERT_TRUE(b.WaitSent(2, mark));
  EXPECT_EQ(b.rec.Since(mark)[1], w::SlotWrite(kQueryDeviceSettingsSlot, b.backend.Model(), kDevice));
}

TEST_F(PresetOps, StoreSendsTheTrimmedNameRenamesTheGroupAndTakesTheAcknowledge) {
  const auto field = [](std::string name) {
    w::Raw f(20, 0);
    std::copy(name.begin(), name.end(), f.begin());
    return f;
  };
  const struct {
    const char* what;
    int item;
    std::string typed;
    std::string kept;
    bool ackWhileRunning;
    std::string held = {};  // the unit's name of the group, when it matters
  } cases[] = {
      {"blanks around the name, group 5", 4, "  Bass  ", "Bass", true},
      {"an empty name, group 1", 0, "", "", true},
      {"the unit's own name of 20 bytes goes back whole", 7, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST", false,
       "ABCDEFGHIJKLMNOPQRST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bench& b = Link();
    GroupNameBytes& held = test::WritableSession(b.backend).GroupName[static_cast<std::size_t>(c.item)];
    std::copy(c.held.begin(), c.held.end(), held.begin());
    int acks = 0;
    QObject::connect(&b.backend, &DeviceBackend::StoreAcknowledged, [&] { ++acks; });
    GroupStore store(b.backend);
    Watch watch(store);
    const std::size_t mark = b.rec.Mark();
    ASSERT_EQ(store.Begin(c.item, c.typed), VerbResult::Queued);
    EXPECT_EQ(b.Now(), kQuiet);
    EXPECT_EQ(store.Name(), c.kept);
    EXPECT_EQ(b.rec.Since(mark), std::vector<std::string>{w::Frame(kDevice, w::kWrite, c.item + 1, 0x27, 0,
                                                                   field(c.kept))});
    // The session's name list follows at once.
    const GroupNameBytes& name = b.backend.Session().GroupName[static_cast<std::size_t>(c.item)];
    EXPECT_EQ(w::Raw(name.begin(), name.end()), field(c.kept));
    EXPECT_TRUE(b.Flags().AwaitSaveAck);
    if (c.ackWhileRunning) b.link.Feed(StoreAck(kDevice));
    ASSERT_TRUE(b.WaitEnd(watch));
    EXPECT_EQ(store.Result(), Outcome::Done);
    EXPECT_EQ(store.Acknowledged(), c.ackWhileRunning);
    EXPECT_EQ(b.Now(), kPollAndScan);
    // An acknowledge that comes after the store gave the link back still counts.
    if (!c.ackWhileRunning) b.link.Feed(StoreAck(kDevice));
    EXPECT_EQ(acks, 1);
    EXPECT_FALSE(b.Flags().AwaitSaveAck);
  }
}

// A name the field cannot take with a closing zero byte is refused whole, never cut (a cut to 19 bytes could fall
// inside a double-byte character): only the unit's own name of the group may fill all 20.
TEST_F(PresetOps, StoreRefusesANameItWouldHaveToCut) {
  Bench& b = Link();
  const std::string held = "ABCDEFGHIJKLMNOPQRST";
  std::copy(held.begin(), held.end(), test::WritableSession(b.backend).GroupName[2].begin());
  const struct {
    const char* what;
    int item;
    std::string name;
  } cases[] = {
      {"25 letters", 2, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
      {"20 letters, not the unit's name", 2, "ABCDEFGHIJKLMNOPQRSX"},
      {"the unit's 20-byte name of another group", 3, held},
      {"18 letters and a GBK character", 2, "ABCDEFGHIJKLMNOPQR\xD6\xD0"},
  };
  for (const auto& c : cases) {
    const std::size_t mark = b.rec.Mark();
    GroupStore store(b.backend);
    EXPECT_EQ(store.Begin(c.item, c.name), VerbResult::Refused) << c.what;
    EXPECT_TRUE(b.rec.Since(mark).empty()) << c.what;
    EXPECT_FALSE(b.Flags().AwaitSaveAck) << c.what;
  }
}

// --- One group to a file ----------------------------------------------------------------------------------------

TEST_F(PresetOps, SaveOneGroupHandsTheBlockOverWhileTheLinkIsStillQuietAndAppliesNothing) {
  Bench& b = Link();
  ActiveGroupSave save(b.backend);
  Watch watch(save);
  int applied = 0;
  QObject::connect(&b.backend, &DeviceBackend::ModelApplied, [&] { ++applied; });
  bool sent = false;
  QObject::connect(&save, &ActiveGroupSave::Sent, [&] { sent = true; });
  std::string handed;
  Traffic whenHanded{true, true, true};
  QObject::connect(&save, &ActiveGroupSave::BlockReady, [&](const std::string& block) {
    handed = block;
    whenHanded = b.Now();
    EXPECT_EQ(watch.finishes, 0);  // before the operation ends
  });
  const std::size_t mark = b.rec.Mark();
  ASSERT_EQ(save.Begin(), VerbResult::Queued);
  EXPECT_EQ(b.Now(), kQuiet);
  EXPECT_TRUE(b.Flags().AwaitDumpOne);
  ASSERT_TRUE(b.Until([&] { return sent; }));
  EXPECT_EQ(b.rec.Since(mark), std::vector<std::string>{"A5A5A504A200280000008EAA"});

  const std::string block = ActiveBlock(kDevice, NeutralPayload(77));
  b.link.Feed(block);
  EXPECT_EQ(handed, block);
  EXPECT_EQ(save.Block(), block);
  EXPECT_EQ(whenHanded, kQuiet);
  EXPECT_EQ(watch.finishes, 1);
  EXPECT_EQ(save.Result(), Outcome::Done);
  EXPECT_FALSE(b.Flags().AwaitDumpOne);
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(b.backend.Model().OutGainIndex[0], 200);
  EXPECT_EQ(b.Now(), kPollAndScan);
  EXPECT_EQ(b.rec.Since(mark).size(), 1u);  // no names query: nothing was applied
}

// --- Every ending clears the routing flag -----------------------------------------------------------------------

TEST_F(PresetOps, ALinkLostUnderAnActionEndsItOnceAndClearsItsRoutingFlag) {
  const struct {
    const char* what;
    std::function<std::unique_ptr<Operation>(DeviceBackend&)> start;
    bool RoutingFlags::*flag;
  } cases[] = {
      {"recall",
       [](DeviceBackend& b) {
         auto op = std::make_unique<GroupRecall>(b);
         EXPECT_EQ(op->Begin(0), VerbResult::Queued);
         return op;
       },
       &RoutingFlags::AwaitRecall},
      {"store",
       [](DeviceBackend& b) {
         auto op = std::make_unique<GroupStore>(b);
         EXPECT_EQ(op->Begin(1, "Stage"), VerbResult::Queued);
         return op;
       },
       &RoutingFlags::AwaitSaveAck},
      {"save one group",
       [](DeviceBackend& b) {
         auto op = std::make_unique<ActiveGroupSave>(b);
         EXPECT_EQ(op->Begin(), VerbResult::Queued);
         return op;
       },
       &RoutingFlags::AwaitDumpOne},
      {"save all groups",
       [](DeviceBackend& b) {
         auto op = std::make_unique<AllGroupsSave>(b);
         EXPECT_EQ(op->Begin(), VerbResult::Queued);
         return op;
       },
       &RoutingFlags::AwaitDumpAll},
      {"initial data from a unit",
       [](DeviceBackend& b) {
         auto op = std::make_unique<InitialDataLoad>(b);
         EXPECT_EQ(op->BeginFromDevice(2), VerbResult::Queued);
         return op;
       },
       &RoutingFlags::AwaitKeep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bench& b = Link();
    std::unique_ptr<Operation> op = c.start(b.backend);
    Watch watch(*op);
    ASSERT_TRUE(b.Until([&] { return b.Flags().*c.flag; }));
    b.backend.Disconnect();
    EXPECT_EQ(watch.finishes, 1);
    EXPECT_FALSE(watch.completed);
    EXPECT_EQ(op->Result(), Outcome::LinkLost);
    EXPECT_FALSE(b.Flags().*c.flag);
    EXPECT_FALSE(b.backend.Runner().Busy());
    EXPECT_EQ(b.Now(), kQuiet);  // nothing is given back to a closed link
    if (auto* save = dynamic_cast<AllGroupsSave*>(op.get())) {
      EXPECT_FALSE(save->Timer8.Enabled());
    }
  }

  // A store that ran to its end keeps awaiting its acknowledge, but only as long as its link.
  Bench& b = Link();
  GroupStore store(b.backend);
  Watch watch(store);
  ASSERT_EQ(store.Begin(2, "Foyer"), VerbResult::Queued);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_TRUE(b.Flags().AwaitSaveAck);
  b.backend.Disconnect();
  ASSERT_EQ(b.backend.Connect(), VerbResult::Queued);
  EXPECT_FALSE(b.Flags().AwaitSaveAck);
  int acks = 0;
  QObject::connect(&b.backend, &DeviceBackend::StoreAcknowledged, [&] { ++acks; });
  b.link.Feed(StoreAck(kDevice));
  EXPECT_EQ(acks, 0);
}

// --- Initial data load ------------------------------------------------------------------------------------------

TEST_F(PresetOps, InitialDataFromAUnitAsksTheSourceThenUploadsItsGroupTwiceToEveryUnit) {
  Bench& b = Link(kBroadcastIndex);
  InitialDataLoad load(b.backend);
  Watch watch(load);
  int answered = 0;
  QObject::connect(&load, &InitialDataLoad::SourceAnswered, [&] { ++answered; });
  std::size_t sentWhenApplied = 0;
  QObject::connect(&b.backend, &DeviceBackend::ModelApplied, [&] { sentWhenApplied = b.rec.Mark(); });
  const std::size_t mark = b.rec.Mark();
  ASSERT_EQ(load.BeginFromDevice(3), VerbResult::Queued);
  EXPECT_EQ(b.Now(), kQuiet);
  EXPECT_TRUE(b.Flags().AwaitKeep);
  // ID 3: device index 2, checksum 2 xor 8A.
  EXPECT_EQ(b.rec.Since(mark), std::vector<std::string>{"A5A5A502A2002800000088AA"});

  const w::Raw payload = NeutralPayload(150);
  const std::string block = ActiveBlock(2, payload);
  const std::int64_t arrived = b.rec.Now();
  b.link.Feed(block);
  EXPECT_EQ(answered, 1);
  EXPECT_TRUE(load.Copying());
  EXPECT_FALSE(b.Flags().AwaitKeep);
  EXPECT_EQ(b.backend.Session().PendingBlock, block);
  EXPECT_TRUE(b.backend.Session().RxHex.empty());  // the kept block is consumed, not applied again
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(load.Result(), Outcome::Done);

  const Upload up = UploadOf(kBroadcastIndex, 0, payload);
  const std::string status = w::StatusQuery(kBroadcastIndex);
  EXPECT_EQ(b.rec.Since(mark + 1),
            (std::vector<std::string>{status, status, up.header, up.body, up.header, up.body}));
  // The copy starts 10 ms after the block; two status queries 500 ms apart, then the uploads: 100 ms from the
  // first header to its body, 1000 ms to the second header and 1000 ms to its body.
  ExpectPaces(b.rec.sent, mark + 1, arrived, {kCopyStartMs + 500, 500, 500, 100, 1000, 1000});
  EXPECT_EQ(sentWhenApplied, mark + 7);  // the window shows the group after the second body
  EXPECT_EQ(b.backend.Model().OutGainIndex[0], 150);
  // Only the slot scan runs again; its first send brings the poll back.
  EXPECT_EQ(b.Now(), kScanOnly);
}

TEST_F(PresetOps, InitialDataFromAFileUploadsTheBlockTwiceWithTheUnitsIndexAndItsReservedBytesAsTheyStand) {
  Bench& b = Link(kBroadcastIndex);
  InitialDataLoad load(b.backend);
  Watch watch(load);
  w::Raw payload = NeutralPayload(90);
  for (int i = 290; i < 330; ++i) payload[static_cast<std::size_t>(i - 10)] = 0x30 + i % 7;  // reserved bytes
  // Saved from unit 10 as stored group 6: neither its index nor its number counts.
  const std::string block = StoredBlock(9, 6, payload);
  const std::size_t mark = b.rec.Mark();
  const std::int64_t begun = b.rec.Now();
  ASSERT_EQ(load.BeginFromFile(block), VerbResult::Queued);
  EXPECT_EQ(b.Now(), kQuiet);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(load.Result(), Outcome::Done);
  const Upload up = UploadOf(kBroadcastIndex, 0, payload);
  const std::string status = w::StatusQuery(kBroadcastIndex);
  EXPECT_EQ(b.rec.Since(mark), (std::vector<std::string>{status, status, up.header, up.body, up.header, up.body}));
  ExpectPaces(b.rec.sent, mark, begun, {500, 500, 500, 100, 1000, 100});
  EXPECT_EQ(b.backend.Model().OutGainIndex[0], 90);
  EXPECT_EQ(b.Now(), kScanOnly);
}

// A change the slot scan has taken but not yet sent when an action starts is not sent in the middle of it (an
// upload's header and body must follow each other), and the poll does not come back while the action runs.
TEST_F(PresetOps, AChangeOnItsWayWhenAnActionStartsWaitsForTheActionsEnd) {
  Bench& b = Link();
  // An upload that replaces the change: nothing but the upload's frames, and the uploaded group stays.
  ASSERT_EQ(b.backend.SetOutGain(kHigh, 130), VerbResult::Queued);
  ASSERT_TRUE(b.Until([&] { return b.backend.Timer(TimerId::Timer7).Enabled(); }));
  InitialDataLoad load(b.backend);
  Watch watch(load);
  const w::Raw payload = NeutralPayload(140);
  const std::size_t mark = b.rec.Mark();
  ASSERT_EQ(load.BeginFromFile(ActiveBlock(kDevice, payload)), VerbResult::Queued);
  ASSERT_TRUE(b.WaitEnd(watch));
  const Upload up = UploadOf(kDevice, 0, payload);
  const std::string status = w::StatusQuery(kDevice);
  EXPECT_EQ(b.rec.Since(mark), (std::vector<std::string>{status, status, up.header, up.body, up.header, up.body}));
  EXPECT_EQ(b.backend.Model().OutGainIndex[0], 140);

  // A read that leaves the model alone: the change goes out after it.
  Bench& c = Link();
  ASSERT_EQ(c.backend.SetOutGain(kHigh, 130), VerbResult::Queued);
  ASSERT_TRUE(c.Until([&] { return c.backend.Timer(TimerId::Timer7).Enabled(); }));
  ActiveGroupSave save(c.backend);
  Watch saved(save);
  const std::size_t from = c.rec.Mark();
  ASSERT_EQ(save.Begin(), VerbResult::Queued);
  ASSERT_TRUE(c.WaitSent(1, from));
  c.link.Feed(ActiveBlock(kDevice, NeutralPayload()));
  ASSERT_EQ(saved.finishes, 1);
  ASSERT_TRUE(c.WaitSent(2, from));
  EXPECT_EQ(c.rec.Since(from), (std::vector<std::string>{w::ActiveGroupQuery(kDevice),
                                                         w::ChannelWrite(c.backend.Model(), kDevice, kHigh)}));
  EXPECT_EQ(c.backend.Model().OutGainIndex[0], 130);
}

// "0 dB" is an operation that does not own the link: its six band frames go through the scan (the poll between
// them), the progress moves after each and is done with the sixth, and no other long action starts meanwhile. A link
// lost under it ends it, and its progress where it stood (the window's progress box goes with it).
TEST_F(PresetOps, ZeroDbSendsSixBandFramesThroughTheScanWithProgressAndHoldsTheRunnerUntilTheSixth) {
  Bench& b = Link();
  std::vector<std::pair<int, bool>> progress;
  QObject::connect(&b.backend, &DeviceBackend::SendProgress,
                   [&](int percent, bool done) { progress.emplace_back(percent, done); });
  Operation& flatten = b.backend.Flattening();
  Watch watch(flatten);
  const std::size_t mark = b.rec.Mark();
  ASSERT_EQ(b.backend.FlattenEq(kHigh), VerbResult::Queued);
  EXPECT_EQ(b.backend.FlattenEq(kMid), VerbResult::Busy);
  GroupRecall recall(b.backend);
  EXPECT_EQ(recall.Begin(0), VerbResult::Busy);
  EXPECT_EQ(b.Now(), kPollAndScan);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(flatten.Result(), Outcome::Done);
  EXPECT_EQ(progress, (std::vector<std::pair<int, bool>>{
                          {16, false}, {32, false}, {48, false}, {64, false}, {80, false}, {96, true}}));
  std::vector<std::string> bands = b.rec.Since(mark);
  std::erase(bands, w::StatusQuery(kDevice));
  EXPECT_EQ(bands.size(), 6u);
  EXPECT_FALSE(b.backend.Runner().Busy());
  for (int k = 0; k < kBandsPerChannel; ++k) EXPECT_EQ(b.backend.Model().EqPeakGainIndex[k], kFlatEqGainIndex);

  progress.clear();
  ASSERT_EQ(b.backend.FlattenEq(kLow), VerbResult::Queued);
  ASSERT_TRUE(b.Until([&] { return !progress.empty(); }));
  b.link.Vanish();
  EXPECT_EQ(flatten.Result(), Outcome::LinkLost);
  EXPECT_EQ(watch.finishes, 2);
  EXPECT_FALSE(b.backend.Runner().Busy());
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.back(), std::make_pair(progress[progress.size() - 2].first, true));
}

// A failed initial data load (the link refused a header) ends at once, shows nothing, and gives the scan back like
// every ending: an edit made afterwards reaches the units. Before, the scan stayed off and edits were queued for ever.
TEST_F(PresetOps, AFailedInitialDataLoadGivesTheScanBackAndAnEditReachesTheWire) {
  Bench& b = Link(kBroadcastIndex);
  EXPECT_EQ(b.Now(), kQuiet);
  InitialDataLoad load(b.backend);
  Watch watch(load);
  int statusQueries = 0;
  QObject::connect(&b.backend, &DeviceBackend::Sent, [&](const Bytes& f) {
    if (ToHexText(f) == w::StatusQuery(kBroadcastIndex) && ++statusQueries == 2) b.link.failWrites = true;
  });
  const int gainBefore = b.backend.Model().OutGainIndex[0];
  ASSERT_EQ(load.BeginFromFile(ActiveBlock(kDevice, NeutralPayload(90))), VerbResult::Queued);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(load.Result(), Outcome::Failed);
  EXPECT_EQ(b.backend.Model().OutGainIndex[0], gainBefore);  // the block was not shown
  EXPECT_EQ(b.Now(), kScanOnly);

  b.link.failWrites = false;
  const std::size_t mark = b.rec.Mark();
  ASSERT_EQ(b.backend.SetOutGain(kHigh, 130), VerbResult::Queued);
  ASSERT_TRUE(b.WaitSent(1, mark));
  EXPECT_EQ(b.rec.Since(mark)[0], w::ChannelWrite(b.backend.Model(), kBroadcastIndex, kHigh));
}

// A one-group upload whose body the link refuses ends as a failure without its 8 s hold: the window does not show
// the block as if the unit held it.
TEST_F(PresetOps, AOneGroupUploadWhoseBodyIsRefusedEndsWithoutItsHoldAndShowsNothing) {
  Bench& b = Link();
  ActiveGroupUpload upload(b.backend);
  Watch watch(upload);
  QObject::connect(&b.backend, &DeviceBackend::Sent, [&](const Bytes& f) {
    if (f.size() == 10) b.link.failWrites = true;
  });
  ASSERT_EQ(upload.Begin(ActiveBlock(kDevice, NeutralPayload(90))), VerbResult::Queued);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(upload.Result(), Outcome::Failed);
  EXPECT_EQ(b.backend.Model().OutGainIndex[0], 200);
  b.link.failWrites = false;
  EXPECT_EQ(b.Now(), kPollAndScan);
}

// --- Restore -----------------------------------------------------------------------------------------------------

// The unit of a restore: it answers the active group query with `active` and acknowledges each store, a moment
// later each.
void AnswerRestore(Bench& b, const w::Raw& active) {
  QObject::connect(&b.backend, &DeviceBackend::Sent, &b.link, [&b, active](const Bytes& f) {
    std::string reply;
    if (ToHexText(f) == w::ActiveGroupQuery(kDevice)) reply = ActiveBlock(kDevice, active);
    if (f.size() == 32 && f[6] == 0x27) reply = StoreAck(kDevice);
    if (!reply.empty()) b.Reply(reply);
  });
}

// A name can only be set by the store frame, which stores the active set: each group goes into the active set, is
// stored with its name a second later, and the acknowledge ends it; at the end the active set is put back as the
// unit held it at the start, and the window's list carries the names.
TEST_F(PresetOpsUploads, ARestoreStoresEachGroupWithItsNameAndPutsTheActiveSetBack) {
  Bench& b = Link();
  const w::Raw original = NeutralPayload(77);
  AnswerRestore(b, original);
  GroupsRestore restore(b.backend);
  Watch watch(restore);
  const w::Raw second(320, 2), seventh(320, 7);
  std::vector<GroupsRestore::Group> groups{{2, StoredBlock(kDevice, 2, second), "  Bass "},
                                           {7, StoredBlock(3, 12, seventh), "Hall"}};
  const std::size_t mark = b.rec.Mark();
  const std::int64_t begun = b.rec.Now();
  ASSERT_EQ(restore.Begin(groups), VerbResult::Queued);
  EXPECT_EQ(b.Now(), kQuiet);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(restore.Result(), Outcome::Done) << restore.Reason().toStdString();
  EXPECT_EQ(restore.Written(), (std::vector<int>{2, 7}));
  EXPECT_EQ(PayloadOf(restore.OriginalActive()), original);

  const Upload two = UploadOf(kDevice, 0, second), seven = UploadOf(kDevice, 0, seventh),
               back = UploadOf(kDevice, 0, original);
  EXPECT_EQ(b.rec.Since(mark),
            (std::vector<std::string>{w::ActiveGroupQuery(kDevice), two.header, two.body,
                                      ToHexText(StoreGroup(kDevice, 2, "Bass")), seven.header, seven.body,
                                      ToHexText(StoreGroup(kDevice, 7, "Hall")), back.header, back.body}));
  // The settling pauses count from the unit's reply (the active group, an acknowledge), which comes kReplyMs after
  // its request.
  constexpr int kAfterReply = kReplyMs + kRestoreSettleMs;
  ExpectPaces(b.rec.sent, mark, begun,
              {kRestoreSettleMs, kAfterReply, kActiveHeaderToBodyMs, kUploadStepMs, kAfterReply, kActiveHeaderToBodyMs,
               kUploadStepMs, kAfterReply, kActiveHeaderToBodyMs});
  EXPECT_EQ(b.rec.Now() - b.rec.sent.back().ms, kUploadStepMs);
  const GroupNames& names = b.backend.Session().GroupName;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(names[1].data())), "Bass");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(names[6].data())), "Hall");
  EXPECT_EQ(b.backend.Model().OutGainIndex[0], 77);
  EXPECT_EQ(watch.progress, (std::vector<int>{0, 45, 90, 100}));
  EXPECT_FALSE(b.Flags().AwaitDumpOne);
  EXPECT_FALSE(b.Flags().AwaitSaveAck);
  EXPECT_EQ(b.Now(), kPollAndScan);
}

// Cancelled (Ctrl-C), a restore ends after the group under way and still puts the active set back; it tells which
// groups it wrote.
TEST_F(PresetOpsUploads, ACancelledRestoreEndsAfterTheGroupUnderWayAndStillPutsTheActiveSetBack) {
  Bench& b = Link();
  AnswerRestore(b, NeutralPayload());
  GroupsRestore restore(b.backend);
  Watch watch(restore);
  std::vector<GroupsRestore::Group> groups;
  for (int n = 1; n <= 3; ++n) groups.push_back({n, StoredBlock(kDevice, n, w::Raw(320, n)), "G"});
  const w::Raw last = NeutralPayload(55);
  // Cancelled while the first group's store is on its way.
  QObject::connect(&b.backend, &DeviceBackend::Sent, &restore, [&](const Bytes& f) {
    if (f.size() == 32) restore.Cancel();
  });
  const std::size_t mark = b.rec.Mark();
  ASSERT_EQ(restore.Begin(groups, ActiveBlock(kDevice, last)), VerbResult::Queued);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(restore.Result(), Outcome::Cancelled);
  EXPECT_EQ(restore.Written(), std::vector<int>{1});
  const Upload one = UploadOf(kDevice, 0, w::Raw(320, 1)), back = UploadOf(kDevice, 0, last);
  EXPECT_EQ(b.rec.Since(mark), (std::vector<std::string>{one.header, one.body, ToHexText(StoreGroup(kDevice, 1, "G")),
                                                         back.header, back.body}));
  EXPECT_EQ(b.Now(), kPollAndScan);
}

// --- Over USB ---------------------------------------------------------------------------------------------------

// A reply as the unit sends it on USB: a header report that starts with the frame, then the bytes from frame byte
// 10 on in reports of 64.
std::vector<Bytes> ReplyReports(const std::string& hex) {
  Bytes frame;
  EXPECT_TRUE(ParseHexText(hex, frame));
  std::vector<Bytes> reports{Bytes(frame.begin(), frame.begin() + std::min<std::size_t>(frame.size(), 64))};
  for (std::size_t i = 10; i < frame.size(); i += kUsbReportDataSize)
    reports.emplace_back(frame.begin() + static_cast<std::ptrdiff_t>(i),
                         frame.begin() + static_cast<std::ptrdiff_t>(std::min(i + kUsbReportDataSize, frame.size())));
  return reports;
}

std::string ReportHex(const UsbReport& r, std::size_t from, std::size_t to) {
  return w::Hex(w::Raw(r.begin() + static_cast<std::ptrdiff_t>(from), r.begin() + static_cast<std::ptrdiff_t>(to)));
}

TEST_F(PresetOps, OverUsbAnUploadBodyGoesAsSixReportsTheSixthStartingWithTheChecksumAndTheEndByte) {
  test::ManualClock clock;
  test::FakeLink serial;
  test::FakeUsbPlatform platform;
  UsbLink usb(platform, clock);
  DeviceBackend backend(clock);
  backend.SetSerialLink(&serial);
  backend.SetUsbLink(&usb);
  backend.SetPortSource([] { return QStringList{QStringLiteral("/fake/ttyUSB0")}; });
  backend.SetPortPresence([](const QString&) { return true; });
  backend.Start();
  platform.SetDevices({test::ProcessorDevice()});
  ASSERT_EQ(backend.Connect(), VerbResult::Queued);
  for (const std::string& reply : {test::NeutralBlockText(), NamesReply(0)})
    for (const Bytes& r : ReplyReports(reply)) platform.Deliver(r);
  ASSERT_EQ(backend.State(), ConnectionState::Connected);

  // An all-zero payload saved from unit 10: the body's checksum is C8 for the active group of index 0.
  const std::string block = ActiveBlock(9, w::Raw(320, 0));
  ActiveGroupUpload upload(backend);
  Watch watch(upload);
  const std::size_t before = platform.written.size();
  ASSERT_EQ(upload.Begin(block), VerbResult::Queued);
  ASSERT_TRUE(clock.AdvanceUntil([&] { return platform.written.size() >= before + 7; }, kLimitMs));
  ASSERT_EQ(platform.written.size(), before + 7);
  const UsbReport& header = platform.written[before];
  EXPECT_EQ(ReportHex(header, 0, 11), "00A5A5A500A10028000140");
  for (std::size_t k = 1; k <= 5; ++k) EXPECT_EQ(ReportHex(platform.written[before + k], 0, 65), w::Hex(w::Raw(65, 0)));
  const UsbReport& sixth = platform.written[before + 6];
  EXPECT_EQ(ReportHex(sixth, 0, 3), "00C8AA");
  EXPECT_EQ(backend.Model().OutGainIndex[0], 0);  // the window shows what was sent

  backend.Disconnect();
  EXPECT_EQ(watch.finishes, 1);
  EXPECT_EQ(upload.Result(), Outcome::LinkLost);
  backend.SetUsbLink(nullptr);
  backend.SetSerialLink(nullptr);
}

// --- Long waits -------------------------------------------------------------------------------------------------

TEST_F(PresetOpsLongWaits, ARecallWithoutAnAnswerTimesOutAfterTenSecondsAndGivesTheLinkBack) {
  Bench& b = Link();
  GroupRecall recall(b.backend);
  Watch watch(recall);
  const std::size_t mark = b.rec.Mark();
  ASSERT_EQ(recall.Begin(7), VerbResult::Queued);
  ASSERT_TRUE(b.WaitSent(1, mark));
  EXPECT_EQ(b.rec.Since(mark), std::vector<std::string>{w::Frame(kDevice, w::kRead, 8, 0x28, 0)});
  const std::int64_t sent = b.rec.sent[mark].ms;
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(b.rec.Now() - sent, kRecallTimeoutMs);
  EXPECT_FALSE(watch.completed);
  EXPECT_EQ(recall.Result(), Outcome::TimedOut);
  EXPECT_FALSE(b.Flags().AwaitRecall);
  EXPECT_EQ(b.Now(), kPollAndScan);
  EXPECT_EQ(b.backend.Model().OutGainIndex[0], 200);
}

// An operation destroyed while it runs (its owner went away mid-wait): the runner is free, its waits never fire, and
// the next long action runs as usual and gives the link's traffic back.
TEST_F(PresetOps, AnOperationDestroyedWhileItRunsFreesTheRunnerAndGivesTheLinkBack) {
  Bench& b = Link();
  auto recall = std::make_unique<GroupRecall>(b.backend);
  bool finished = false;
  QObject::connect(recall.get(), &Operation::Finished, [&] { finished = true; });
  const std::size_t mark = b.rec.Mark();
  ASSERT_EQ(recall->Begin(7), VerbResult::Queued);
  ASSERT_TRUE(b.WaitSent(1, mark));
  EXPECT_EQ(b.Now(), kQuiet);
  ASSERT_EQ(b.backend.Runner().Current(), recall.get());
  recall.reset();
  EXPECT_EQ(b.backend.Runner().Current(), nullptr);
  EXPECT_FALSE(finished);
  // The poll and the scan it took are given back, and the recall's block is awaited no more.
  EXPECT_EQ(b.Now(), kPollAndScan);
  EXPECT_FALSE(b.backend.Session().flags.AwaitRecall);
  // Another long action begins and ends as usual.
  GroupRecall next(b.backend);
  Watch watch(next);
  const std::size_t again = b.rec.Mark();
  ASSERT_EQ(next.Begin(2), VerbResult::Queued);
  ASSERT_TRUE(b.Until([&] {
    const auto sent = b.rec.Since(again);
    return std::find(sent.begin(), sent.end(), w::Frame(kDevice, w::kRead, 3, 0x28, 0)) != sent.end();
  }));
  b.link.Feed(ActiveBlock(kDevice, NeutralPayload(130)));
  EXPECT_EQ(watch.finishes, 1);
  EXPECT_EQ(next.Result(), Outcome::Done);
  EXPECT_EQ(b.backend.Model().OutGainIndex[0], 130);
  EXPECT_EQ(b.Now(), kPollAndScan);
  // Past the destroyed one's time-out: nothing of it fires (a wait of a destroyed operation would touch freed
  // memory; the sanitizer build sees it).
  b.clock.Advance(kRecallTimeoutMs + 1000);
  EXPECT_FALSE(finished);
}

// A save without an answer must not leave the next block waiting to be saved: it is applied.
TEST_F(PresetOpsLongWaits, ASaveWithoutAnAnswerTimesOutAndTheNextGroupIsAppliedNotOfferedForSaving) {
  Bench& b = Link();
  ActiveGroupSave save(b.backend);
  Watch watch(save);
  int handed = 0;
  QObject::connect(&save, &ActiveGroupSave::BlockReady, [&] { ++handed; });
  int applied = 0;
  QObject::connect(&b.backend, &DeviceBackend::ModelApplied, [&] { ++applied; });
  ASSERT_EQ(save.Begin(), VerbResult::Queued);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(save.Result(), Outcome::TimedOut);
  EXPECT_FALSE(b.Flags().AwaitDumpOne);
  EXPECT_EQ(b.Now(), kPollAndScan);

  const std::size_t mark = b.rec.Mark();
  b.link.Feed(ActiveBlock(kDevice, NeutralPayload(60)));
  EXPECT_EQ(handed, 0);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(b.backend.Model().OutGainIndex[0], 60);
  EXPECT_EQ(b.rec.Since(mark), std::vector<std::string>{w::NamesQuery(kDevice)});
}

// A source that answers after the time-out is not copied: the user was told it did not answer.
TEST_F(PresetOpsLongWaits, ASourceSilentFor1500MsTimesOutAndItsLateBlockIsNotCopied) {
  Bench& b = Link(kBroadcastIndex);
  InitialDataLoad load(b.backend);
  Watch watch(load);
  int answered = 0;
  QObject::connect(&load, &InitialDataLoad::SourceAnswered, [&] { ++answered; });
  const std::int64_t begun = b.rec.Now();
  ASSERT_EQ(load.BeginFromDevice(3), VerbResult::Queued);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(b.rec.Now() - begun, kSourceTimeoutMs);
  EXPECT_EQ(load.Result(), Outcome::TimedOut);
  EXPECT_FALSE(b.Flags().AwaitKeep);
  EXPECT_EQ(b.Now(), kScanOnly);  // the scan, after any ending: an edit made now reaches the units

  const std::string late = ActiveBlock(2, NeutralPayload(150));
  const std::size_t mark = b.rec.Mark();
  b.link.Feed(late);
  EXPECT_EQ(answered, 0);
  EXPECT_FALSE(load.Copying());
  EXPECT_FALSE(load.Running());
  EXPECT_NE(b.backend.Session().PendingBlock, late);
  for (const std::string& f : b.rec.Since(mark)) EXPECT_NE(f, UploadOf(kBroadcastIndex, 0, {}).header);
}

TEST_F(PresetOpsLongWaits, AOneGroupUploadSendsHeaderAndBodyShowsTheGroupAndKeepsTheLinkEightSeconds) {
  Bench& b = Link();
  InitialDataLoad other(b.backend);
  ActiveGroupUpload upload(b.backend);
  Watch watch(upload);
  std::size_t sentWhenApplied = 0;
  QObject::connect(&b.backend, &DeviceBackend::ModelApplied, [&] { sentWhenApplied = b.rec.Mark(); });
  w::Raw payload = NeutralPayload(120);
  for (int i = 290; i < 330; ++i) payload[static_cast<std::size_t>(i - 10)] = 0xA0 + i % 16;  // reserved bytes
  const std::size_t mark = b.rec.Mark();
  const std::int64_t begun = b.rec.Now();
  // Saved from unit 10 (index 9): uploaded with unit 5's index.
  ASSERT_EQ(upload.Begin(ActiveBlock(9, payload)), VerbResult::Queued);
  EXPECT_EQ(b.Now(), kQuiet);
  EXPECT_EQ(other.BeginFromDevice(1), VerbResult::Busy);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(upload.Result(), Outcome::Done);
  const Upload up = UploadOf(kDevice, 0, payload);
  EXPECT_EQ(up.header, "A5A5A504A10028000140");
  EXPECT_EQ(b.rec.Since(mark), (std::vector<std::string>{up.header, up.body}));
  ExpectPaces(b.rec.sent, mark, begun, {0, kActiveHeaderToBodyMs});
  EXPECT_EQ(sentWhenApplied, mark + 2);
  EXPECT_EQ(b.rec.Now() - b.rec.sent[mark + 1].ms, kUploadSettleMs);
  EXPECT_EQ(b.backend.Model().OutGainIndex[0], 120);
  EXPECT_EQ(b.Now(), kPollAndScan);
}

// --- All groups to a file ---------------------------------------------------------------------------------------

TEST_F(PresetOpsDownloads, TwentyRequests700MsApartCollectTheBlocksInOrderAndHandThemOverBeforeTheEnd) {
  Bench& b = Link();
  AllGroupsSave save(b.backend);
  Watch watch(save);
  std::vector<std::string> handed;
  QObject::connect(&save, &AllGroupsSave::BlocksReady, [&](const std::vector<std::string>& blocks) {
    handed = blocks;
    EXPECT_EQ(watch.finishes, 0);
    EXPECT_EQ(b.Now(), kQuiet);
  });
  const std::vector<std::string> blocks = TwentyBlocks(kDevice, [](int n) { return w::Raw(320, 3 * n); });
  // The unit answers each request a moment later.
  QObject::connect(&b.backend, &DeviceBackend::Sent, [&](const Bytes& f) {
    if (f.size() == 12 && f[4] == 0xA2 && f[6] == 0x29 && f[5] >= 1 && f[5] <= 20) {
      const std::string reply = blocks[f[5] - 1u];
      b.Reply(reply);
    }
  });
  const std::size_t mark = b.rec.Mark();
  const std::int64_t begun = b.rec.Now();
  ASSERT_EQ(save.Begin(), VerbResult::Queued);
  EXPECT_EQ(b.Now(), kQuiet);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(save.Result(), Outcome::Done);
  std::vector<std::string> requests;
  for (int n = 1; n <= kGroupCount; ++n) requests.push_back(w::Frame(kDevice, w::kRead, n, 0x29, 0));
  EXPECT_EQ(requests[0], "A5A5A504A201290000008EAA");
  EXPECT_EQ(b.rec.Since(mark), requests);
  std::vector<int> pauses(kGroupCount, kDownloadStepMs);
  pauses[0] += kDownloadSettleMs;
  ExpectPaces(b.rec.sent, mark, begun, pauses);
  EXPECT_EQ(save.Blocks(), blocks);
  EXPECT_EQ(handed, blocks);
  std::vector<int> progress{0};
  for (int n = 1; n <= kGroupCount; ++n) progress.push_back(5 * n);
  EXPECT_EQ(watch.progress, progress);
  EXPECT_FALSE(b.Flags().AwaitDumpAll);
  EXPECT_EQ(b.backend.Session().DumpCount, 0);
  EXPECT_EQ(b.Now(), kPollAndScan);
}

// Without all 20 blocks within 16 s the download gives up: the blocks so far are not handed over, and a block that
// comes later is not collected for the next one.
TEST_F(PresetOpsDownloads, ADownloadWithoutAllTwentyBlocksTimesOutAfter16SecondsAndTakesNoLateBlock) {
  Bench& b = Link();
  AllGroupsSave save(b.backend);
  Watch watch(save);
  int handed = 0;
  QObject::connect(&save, &AllGroupsSave::BlocksReady, [&] { ++handed; });
  // Only the first three requests are answered.
  QObject::connect(&b.backend, &DeviceBackend::Sent, [&](const Bytes& f) {
    if (f.size() == 12 && f[4] == 0xA2 && f[6] == 0x29 && f[5] >= 1 && f[5] <= 3) {
      const std::string reply = StoredBlock(kDevice, f[5], w::Raw(320, f[5]));
      b.Reply(reply);
    }
  });
  const std::size_t mark = b.rec.Mark();
  const std::int64_t begun = b.rec.Now();
  ASSERT_EQ(save.Begin(), VerbResult::Queued);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(b.rec.Now() - begun, kDownloadSettleMs + kDownloadTimeoutMs);
  EXPECT_EQ(save.Result(), Outcome::TimedOut);
  EXPECT_EQ(b.rec.Since(mark).size(), 20u);
  EXPECT_EQ(save.Blocks().size(), 3u);
  EXPECT_EQ(handed, 0);
  EXPECT_FALSE(b.Flags().AwaitDumpAll);
  EXPECT_EQ(b.backend.Session().DumpCount, 0);
  EXPECT_FALSE(save.Timer8.Enabled());
  EXPECT_EQ(b.Now(), kPollAndScan);

  b.link.Feed(StoredBlock(kDevice, 4, w::Raw(320, 4)));
  EXPECT_EQ(save.Blocks().size(), 3u);
  EXPECT_EQ(b.backend.Session().DumpCount, 0);
}

// --- All groups from a file -------------------------------------------------------------------------------------

TEST_F(PresetOpsUploads, TwentyGroupsGoToStoredGroups1To20ASecondApartAndTheNamesAreAskedAtTheEnd) {
  Bench& b = Link(0);  // unit 1
  AllGroupsUpload upload(b.backend);
  Watch watch(upload);
  // Line k goes to stored group k whatever its own header says; group 3 is all zeros.
  std::vector<std::string> blocks;
  std::vector<w::Raw> payloads;
  for (int n = 1; n <= kGroupCount; ++n) {
    payloads.push_back(n == 3 ? w::Raw(320, 0) : w::Raw(320, 0x10 + n));
    blocks.push_back(StoredBlock(7, 21 - n, payloads.back()));
  }
  const std::size_t mark = b.rec.Mark();
  const std::int64_t begun = b.rec.Now();
  ASSERT_EQ(upload.Begin(blocks), VerbResult::Queued);
  EXPECT_EQ(b.Now(), kQuiet);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(upload.Result(), Outcome::Done);
  EXPECT_EQ(upload.Uploaded(), kGroupCount);

  std::vector<std::string> frames;
  std::vector<int> pauses;
  for (int n = 1; n <= kGroupCount; ++n) {
    const Upload up = UploadOf(0, n, payloads[static_cast<std::size_t>(n - 1)]);
    frames.push_back(up.header);
    frames.push_back(up.body);
    pauses.push_back(kUploadStepMs);
    pauses.push_back(kHeaderToBodyMs);
  }
  frames.push_back(w::NamesQuery(0));
  pauses.push_back(kNamesAfterUploadMs);
  EXPECT_EQ(frames[0], "A5A5A500A10129000140");
  EXPECT_EQ(frames[5], std::string(640, '0') + "CAAA");  // stored group 3 of index 0, all zeros
  EXPECT_EQ(b.rec.Since(mark), frames);
  // Every wait counts from the frame before it.
  ExpectPaces(b.rec.sent, mark, begun, pauses);
  std::vector<int> progress{0};
  for (int n = 1; n <= kGroupCount; ++n) progress.push_back(5 * n);
  EXPECT_EQ(watch.progress, progress);
  EXPECT_EQ(b.Now(), kPollAndScan);
}

// Only the groups given go up, in the order of their numbers, at the pace of all 20: a second before each header
// (counted from the body before), 50 ms to its body; the names a second after the last body.
TEST_F(PresetOpsUploads, ASetOfGroupsGoesAtTheSamePaceAndTheRestAreNotSent) {
  Bench& b = Link(0);
  AllGroupsUpload upload(b.backend);
  Watch watch(upload);
  const auto payload = [](int n) { return w::Raw(320, 0x20 + n); };
  std::vector<AllGroupsUpload::StoredBlock> groups;
  for (int n : {3, 7, 20}) groups.push_back({n, StoredBlock(7, n, payload(n))});

  // Refused: none, a number out of range, twice, or out of order; a block that is no block.
  const std::vector<std::vector<AllGroupsUpload::StoredBlock>> bad = {
      {}, {{0, groups[0].block}}, {{21, groups[0].block}}, {groups[1], groups[0]}, {groups[0], groups[0]},
      {{3, groups[0].block.substr(1)}}};
  for (const auto& g : bad) EXPECT_EQ(upload.BeginGroups(g), VerbResult::Refused);

  const std::size_t mark = b.rec.Mark();
  const std::int64_t begun = b.rec.Now();
  ASSERT_EQ(upload.BeginGroups(groups), VerbResult::Queued);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_EQ(upload.Result(), Outcome::Done);
  EXPECT_EQ(upload.Uploaded(), 3);
  std::vector<std::string> frames;
  std::vector<int> pauses;
  for (int n : {3, 7, 20}) {
    const Upload up = UploadOf(0, n, payload(n));
    frames.push_back(up.header);
    frames.push_back(up.body);
    pauses.push_back(kUploadStepMs);
    pauses.push_back(kHeaderToBodyMs);
  }
  frames.push_back(w::NamesQuery(0));
  pauses.push_back(kNamesAfterUploadMs);
  EXPECT_EQ(b.rec.Since(mark), frames);
  ExpectPaces(b.rec.sent, mark, begun, pauses);
  EXPECT_EQ(watch.progress, (std::vector<int>{0, 33, 66, 100}));
  EXPECT_EQ(b.Now(), kPollAndScan);
}

// Compare before sending, all groups: the 20 stored groups are read, the two that differ are found, a Send that skips
// the identical ones uploads only those two (at the pace of all 20) and reads only those two back, verified.
TEST_F(PresetOpsUploads, CompareThenSendSkipsIdenticalGroupsAndReadsBackTheOnesSent) {
  Bench& b = Link(0);
  std::vector<w::Raw> unit, file;
  for (int n = 1; n <= kGroupCount; ++n) unit.push_back(w::Raw(320, 0x30 + n));
  file = unit;
  file[4][0] = 0x99;   // group 5
  file[11][5] = 0x42;  // group 12
  std::vector<std::string> blocks;
  for (int n = 1; n <= kGroupCount; ++n) blocks.push_back(StoredBlock(0, n, file[static_cast<std::size_t>(n - 1)]));
  // The unit: answers reads and names queries, and keeps what an upload's body brings.
  int pending = 0;
  QObject::connect(&b.backend, &DeviceBackend::Sent, [&](const Bytes& f) {
    if (f.size() == 12 && f[4] == 0xA2 && f[6] == 0x29)
      b.Reply(StoredBlock(0, f[5], unit[static_cast<std::size_t>(f[5] - 1)]));
    else if (f.size() == 12 && f[4] == 0xA2 && f[6] == 0x26)
      b.Reply(NamesReply(0));
    else if (f.size() == 10 && f[4] == 0xA1 && f[6] == 0x29)
      pending = f[5];
    else if (pending && f.size() > 12) {
      unit[static_cast<std::size_t>(pending - 1)] = file[static_cast<std::size_t>(pending - 1)];
      pending = 0;
    }
  });
  CompareThenSend flow(b.backend);
  int compared = 0, ended = 0;
  QObject::connect(&flow, &CompareThenSend::Compared, [&] { ++compared; });
  QObject::connect(&flow, &CompareThenSend::Ended, [&] { ++ended; });
  ASSERT_EQ(flow.BeginAll(blocks), VerbResult::Queued);
  ASSERT_TRUE(b.Until([&] { return compared > 0; }));
  EXPECT_EQ(flow.Changes().Differing(), (std::vector<int>{5, 12}));
  const std::size_t mark = b.rec.Mark();
  b.clock.Advance(200);  // the user reads the dialog: nothing but the poll goes meanwhile
  for (const std::string& hex : b.rec.Since(mark)) EXPECT_NE(hex.substr(8, 2), "A1") << hex;

  ASSERT_TRUE(flow.Send(true));
  ASSERT_TRUE(b.Until([&] { return ended > 0; }));
  EXPECT_TRUE(flow.Verified());
  EXPECT_EQ(flow.SentGroups(), (std::vector<int>{5, 12}));
  std::vector<int> headers, reads;
  for (const std::string& hex : b.rec.Since(mark)) {
    if (hex.size() == 20 && hex.substr(8, 2) == "A1") headers.push_back(std::stoi(hex.substr(10, 2), nullptr, 16));
    if (hex.size() == 24 && hex.substr(8, 2) == "A2" && hex.substr(12, 2) == "29")
      reads.push_back(std::stoi(hex.substr(10, 2), nullptr, 16));
  }
  EXPECT_EQ(headers, (std::vector<int>{5, 12}));
  EXPECT_EQ(reads, (std::vector<int>{5, 12}));
  EXPECT_EQ(b.Now(), kPollAndScan);
}

// A body the link refuses stops the upload there: the groups after it are not sent, the ending is a failure that
// names the group, and the poll and the scan run again.
TEST_F(PresetOpsUploads, AnUploadStopsAtTheGroupWhoseBodyTheLinkRefuses) {
  Bench& b = Link();
  AllGroupsUpload upload(b.backend);
  Watch watch(upload);
  const std::vector<std::string> blocks = TwentyBlocks(kDevice, [](int n) { return w::Raw(320, n); });
  // The link refuses from the third body on.
  QObject::connect(&b.backend, &DeviceBackend::Sent, [&](const Bytes& f) {
    if (f.size() == 10 && f[5] == 3) b.link.failWrites = true;
  });
  const std::size_t mark = b.rec.Mark();
  ASSERT_EQ(upload.Begin(blocks), VerbResult::Queued);
  ASSERT_TRUE(b.WaitEnd(watch));
  EXPECT_FALSE(watch.completed);
  EXPECT_EQ(upload.Result(), Outcome::Failed);
  EXPECT_EQ(upload.StoppedAt(), 3);
  EXPECT_EQ(upload.Reason().toStdString(), "group 3 could not be sent");
  EXPECT_EQ(watch.progress, (std::vector<int>{0, 5, 10}));
  EXPECT_FALSE(upload.Timer10.Enabled());
  EXPECT_EQ(b.Now(), kPollAndScan);
  // Headers and bodies 1 and 2, header 3; nothing after, not even after the step's second.
  b.link.failWrites = false;
  b.clock.Advance(kUploadStepMs + 200);
  const std::vector<std::string> sent = b.rec.Since(mark);
  ASSERT_GE(sent.size(), 5u);
  EXPECT_EQ(sent[4], UploadOf(kDevice, 3, w::Raw(320, 3)).header);
  for (std::size_t i = 5; i < sent.size(); ++i)
    EXPECT_NE(sent[i].size(), 20u) << "a header after the stop: " << sent[i];
}

}  // namespace
}  // namespace k7310
