// The edit history of the device backend: what every accepted verb changed (the field, its channel or band, the
// value before and after) and what a long action did to the unit's active group (the whole block before and after),
// as steps a user undoes and redoes. The backend owns it and replays a step through the same verbs and operations a
// user's own edit goes through; this part only keeps the steps: the gesture merge, the limit, the end.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace k7310 {

// The steps a history keeps; the oldest is dropped beyond it.
inline constexpr int kHistoryLimit = 200;

// A field a verb changes, named for the verb an undo goes through.
enum class HistoryField {
  OutGain,        // SetOutGain(channel, index)
  OutOn,          // SetOutOn(channel, on)
  Polarity,       // SetPolarity(channel, inverted)
  Delay,          // SetDelay(channel, steps)
  MasterVolume,   // SetMasterVolume(position)
  Recoup,         // SetRecoup(on)
  LimThreshold,   // SetLimiter(channel, Threshold, item)
  LimAttack,      // SetLimiter(channel, Attack, item)
  LimRelease,     // SetLimiter(channel, Release, item)
  EqFreq,         // SetEqFreq(band, index)
  EqQ,            // SetEqQ(band, index)
  EqGain,         // SetEqGain(band, index): the gain of the band's type
  EqType,         // SetEqType(band, type)
  EqPoint,        // SetEqPoint(band, freq, gain): a marker drag
  HpfFreq,        // SetCrossoverFreq(channel, HighPass, index)
  LpfFreq,        // SetCrossoverFreq(channel, LowPass, index)
  HpfType,        // SetCrossoverType(channel, HighPass, type)
  LpfType,        // SetCrossoverType(channel, LowPass, type)
  BtlMode,        // SetBtlMode(mode)
  TempThreshold,  // SetTempThreshold(index)
};

struct FieldChange {
  HistoryField field = HistoryField::OutGain;
  int index = 0;  // channel or flat band (0 where the field has none)
  // The value; a marker's point holds its frequency and gain index, every other field the first only.
  std::array<int, 2> before{}, after{};
  bool operator==(const FieldChange&) const = default;
};

// What put a block into the unit's active set.
enum class BlockAction { Recall, Upload, InitialData };

struct HistoryStep {
  enum class Kind { Fields, ActiveBlock, StoredGroup };
  Kind kind = Kind::Fields;
  // Fields: every change of the step in the order made (a gesture's changes, the six bands of "0 dB").
  std::vector<FieldChange> changes;
  // ActiveBlock: the block the unit held before and after (664 hex characters each). StoredGroup: the stored
  // group's block and name before the store, and what the store wrote.
  BlockAction action = BlockAction::Recall;
  int group = 0;  // the group item (0..7) a recall loaded or a store wrote
  std::string blockBefore, blockAfter;
  std::string nameBefore, nameAfter;
  // Each step has its own number (for a history list that names them).
  std::uint64_t id = 0;
};

// Why a history ended.
enum class HistoryEnd {
  None,
  Connect,        // a new connect: the unit may be another one
  LinkClosed,     // the link was closed (a disconnect, a lost unit)
  OtherBlock,     // the unit sent a group that differs from the history's view of the model
  NewId,          // the unit took a new ID: that cannot be undone
  Unfinished,     // a long action that changes the active group did not run to its end: what the unit holds is unknown
};
// The plain line of an end ("The history ended: ...").
const char* HistoryEndLine(HistoryEnd why);

// The words a step's label is made of: the backend's plain ones (the API, the command-line tool), or the window's
// edition's.
struct HistoryWords {
  std::array<std::string, 4> channels{"High", "Mid", "Low", "Main"};
  std::string gain = "gain", mute = "mute", on = "on", off = "off", polarity = "polarity", normal = "normal",
              inverted = "inverted", delay = "delay", volume = "volume", recoup = "recoup", threshold = "threshold",
              attack = "attack", release = "release", limiter = "limiter", eq = "EQ band", frequency = "frequency",
              q = "Q", type = "type", hpf = "high-pass", lpf = "low-pass", btl = "BTL mode",
              temperature = "temperature threshold", recall = "Recall group", upload = "Load group to unit",
              initialData = "Initial data", zeroDb = "0 dB", store = "Store group";
  // Item lists (limiter, types, thresholds): an item off a list shows its number.
  std::vector<std::string> thresholds, attacks, releases, eqTypes, filterTypes, btlModes, tempThresholds,
      groups;
};

// "High gain -3.0 dB", "High EQ band 3 1.25 kHz -4.5 dB", "Recall group 2".
std::string StepLabel(const HistoryStep& step, const HistoryWords& words = {});

class History {
 public:
  explicit History(int limit = kHistoryLimit) : limit_(limit) {}

  // --- Recording (the redo list is dropped by every new step) -------------------------------------------------
  // One verb's change: a step of its own, or inside a gesture part of the gesture's step, where a change of the
  // field the last change made is merged into it (the first before, the last after).
  void Record(const FieldChange& change);
  // A drag, a typed value: everything recorded until EndGesture is one step. Gestures nest (the outer one counts).
  void BeginGesture();
  void EndGesture();
  bool InGesture() const { return gestureDepth_ > 0; }
  void Push(HistoryStep step);

  // --- Navigation ------------------------------------------------------------------------------------------------
  bool CanUndo() const { return !done_.empty(); }
  bool CanRedo() const { return !undone_.empty(); }
  const HistoryStep& NextUndo() const { return done_.back(); }
  const HistoryStep& NextRedo() const { return undone_.back(); }
  // The step on top moves to the other list (its replay went out).
  void Undone();
  void Redone();
  // The steps done (oldest first) and undone (the next to redo last).
  const std::deque<HistoryStep>& Done() const { return done_; }
  const std::vector<HistoryStep>& UndoneSteps() const { return undone_; }
  int Limit() const { return limit_; }
  bool Empty() const { return done_.empty() && undone_.empty(); }

  // --- The end ---------------------------------------------------------------------------------------------------
  // Every step is dropped; `why` stays until the next step (EndReason None then).
  void End(HistoryEnd why);
  HistoryEnd EndReason() const { return endReason_; }

 private:
  int limit_;
  std::deque<HistoryStep> done_;
  std::vector<HistoryStep> undone_;
  // What could be redone when the gesture began: a gesture that changed nothing leaves it.
  std::vector<HistoryStep> undoneAtGesture_;
  int gestureDepth_ = 0;
  bool gestureStepOpen_ = false;  // the top of done_ is the running gesture's step
  std::uint64_t nextId_ = 1;
  HistoryEnd endReason_ = HistoryEnd::None;
};

}  // namespace k7310
