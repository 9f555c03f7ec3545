/*
 * Records the user's changes as numbered undo steps and turns steps into readable labels. Record
 * either adds a change to the step a gesture holds open or pushes a new step; any new record
 * clears the redo stack. Gestures nest by a depth counter, and only the outermost end drops
 * changes that returned to their start. Undone and Redone move whole steps between two stacks. End
 * empties both and keeps a reason that HistoryEndLine turns into text.
 */
#include "backend/history.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "protocol/model.h"
#include "protocol/quantities.h"
#include "protocol/value_tables.h"

namespace k7310 {
namespace {

std::string Format(const char* format, double v) {
  char text[48];
  // The text is cut off if it would not fit the 48-character buffer.
  std::snprintf(text, sizeof text, format, v);
  return text;
}

template <std::size_t N>
double At(const std::array<double, N>& table, int i) {
  // An out-of-range index shows the nearest end of the table, so -1 shows the first entry.
  return table[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(N) - 1))];
}

std::string Item(const std::vector<std::string>& list, int i) {
  // A missing or empty name falls back to the number itself.
  if (i >= 0 && static_cast<std::size_t>(i) < list.size() && !list[static_cast<std::size_t>(i)].empty())
    return list[static_cast<std::size_t>(i)];
  return std::to_string(i);
}

std::string Hz(int index) {
  const double hz = At(FreqTable, index);
  // With 63 Hz the label reads "63.0 Hz"; with 1250 Hz it reads "1.25 kHz".
  return hz < 1000.0 ? Format("%.1f Hz", hz) : Format("%.2f kHz", hz / 1000.0);
}

std::string Db(double db) { return Format("%.1f dB", db); }

std::string Channel(const HistoryWords& w, int c) {
  // Only four channel names are read; any other index is shown as its number.
  return c >= 0 && c < 4 ? w.channels[static_cast<std::size_t>(c)] : std::to_string(c);
}

std::string Band(const HistoryWords& w, int k) {
  // With six bands per channel, k = 7 gives channel 1 and band 2, because the band is shown
  // one-based.
  return Channel(w, k / kBandsPerChannel) + " " + w.eq + " " + std::to_string(k % kBandsPerChannel + 1);
}

std::string ChangeLabel(const FieldChange& c, const HistoryWords& w) {
  // The label shows only the values after the change; EqPoint also uses after[1] for its gain.
  const int v = c.after[0];
  const std::string ch = Channel(w, c.index);
  switch (c.field) {
    case HistoryField::OutGain: return ch + " " + w.gain + " " + Db(At(ChannelGainTable, v));
    // An output that is on shows the mute word with w.off.
    case HistoryField::OutOn: return ch + " " + w.mute + " " + (v ? w.off : w.on);
    case HistoryField::Polarity: return ch + " " + w.polarity + " " + (v ? w.inverted : w.normal);
    case HistoryField::Delay: return ch + " " + w.delay + " " + Format("%.2f ms", DelayStepsToMs(v));
    case HistoryField::MasterVolume: {
      // An empty result from MasterVolumeDb shows the volume as off.
      const auto db = MasterVolumeDb(v);
      return Channel(w, kMain) + " " + w.volume + " " + (db ? Db(*db) : w.off);
    }
    case HistoryField::Recoup: return w.recoup + " " + (v ? w.on : w.off);
    case HistoryField::LimThreshold: return ch + " " + w.limiter + " " + w.threshold + " " + Item(w.thresholds, v);
    case HistoryField::LimAttack: return ch + " " + w.limiter + " " + w.attack + " " + Item(w.attacks, v);
    case HistoryField::LimRelease: return ch + " " + w.limiter + " " + w.release + " " + Item(w.releases, v);
    case HistoryField::EqFreq: return Band(w, c.index) + " " + Hz(v);
    case HistoryField::EqQ: return Band(w, c.index) + " " + w.q + " " + Format("%.2f", At(QTable, v));
    case HistoryField::EqGain: return Band(w, c.index) + " " + w.gain + " " + Db(At(EqGainTable, v));
    case HistoryField::EqType: return Band(w, c.index) + " " + w.type + " " + Item(w.eqTypes, v);
    case HistoryField::EqPoint: return Band(w, c.index) + " " + Hz(v) + " " + Db(At(EqGainTable, c.after[1]));
    case HistoryField::HpfFreq: return ch + " " + w.hpf + " " + Hz(v);
    case HistoryField::LpfFreq: return ch + " " + w.lpf + " " + Hz(v);
    case HistoryField::HpfType: return ch + " " + w.hpf + " " + w.type + " " + Item(w.filterTypes, v);
    case HistoryField::LpfType: return ch + " " + w.lpf + " " + w.type + " " + Item(w.filterTypes, v);
    case HistoryField::BtlMode: return w.btl + " " + Item(w.btlModes, v);
    case HistoryField::TempThreshold: return w.temperature + " " + Item(w.tempThresholds, v);
  }
  return {};
}

// The six bands of a channel set to 0 dB at once ("0 dB").
bool IsFlatten(const HistoryStep& s) {
  // The step must hold exactly kBandsPerChannel gain changes, all in the first change's channel.
  // If EndGesture erased bands that were already flat, fewer remain, and the step is labelled by
  // its last band instead.
  if (s.changes.size() != static_cast<std::size_t>(kBandsPerChannel)) return false;
  const int channel = s.changes.front().index / kBandsPerChannel;
  return std::all_of(s.changes.begin(), s.changes.end(), [channel](const FieldChange& c) {
    return c.field == HistoryField::EqGain && c.index / kBandsPerChannel == channel;
  });
}

}  // namespace

std::string StepLabel(const HistoryStep& step, const HistoryWords& w) {
  // Without group names, groups are shown one-based, so group 0 reads "1".
  if (step.kind == HistoryStep::Kind::StoredGroup)
    return w.store + " " + (w.groups.empty() ? std::to_string(step.group + 1) : Item(w.groups, step.group)) + " \"" +
           step.nameAfter + "\"";
  if (step.kind == HistoryStep::Kind::ActiveBlock) {
    switch (step.action) {
      case BlockAction::Recall:
        return w.recall + " " + (w.groups.empty() ? std::to_string(step.group + 1) : Item(w.groups, step.group));
      case BlockAction::Upload: return w.upload;
      case BlockAction::InitialData: return w.initialData;
    }
    return {};
  }
  if (step.changes.empty()) return {};
  if (IsFlatten(step)) return Channel(w, step.changes.front().index / kBandsPerChannel) + " " + w.zeroDb;
  // A step with several changes is labelled by its last one.
  return ChangeLabel(step.changes.back(), w);
}

void History::Record(const FieldChange& change) {
  undone_.clear();
  endReason_ = HistoryEnd::None;
  // In an open gesture step, a repeat of the same field and index keeps the first before and
  // updates only after. A drag across many values thus becomes one change from the start value to
  // the end value.
  if (InGesture() && gestureStepOpen_ && !done_.empty()) {
    auto& changes = done_.back().changes;
    if (!changes.empty() && changes.back().field == change.field && changes.back().index == change.index)
      changes.back().after = change.after;
    else
      changes.push_back(change);
    return;
  }
  HistoryStep step;
  step.changes.push_back(change);
  Push(std::move(step));
  // Marking the new step open makes the gesture's later changes join it.
  if (InGesture()) gestureStepOpen_ = true;
}

void History::BeginGesture() {
  // Only the outermost begin resets. The redo stack is saved because Record clears it, and a
  // gesture that changes nothing has to restore it.
  if (gestureDepth_++ > 0) return;
  gestureStepOpen_ = false;
  undoneAtGesture_ = undone_;
}

void History::EndGesture() {
  // An end without a matching begin is ignored.
  if (gestureDepth_ == 0) return;
  if (--gestureDepth_ > 0) return;
  // A drag that came back where it started changed nothing: no step.
  if (gestureStepOpen_ && !done_.empty()) {
    auto& changes = done_.back().changes;
    // The before and after arrays are compared whole, so an EqPoint change counts as unchanged
    // only if both of its values match.
    std::erase_if(changes, [](const FieldChange& c) { return c.before == c.after; });
    if (changes.empty()) {
      done_.pop_back();
      undone_ = std::move(undoneAtGesture_);
    }
  }
  undoneAtGesture_.clear();
  gestureStepOpen_ = false;
}

void History::Push(HistoryStep step) {
  undone_.clear();
  endReason_ = HistoryEnd::None;
  gestureStepOpen_ = false;
  // Ids keep rising even when old steps are trimmed; the trimming drops the oldest steps beyond
  // limit_.
  step.id = nextId_++;
  done_.push_back(std::move(step));
  while (static_cast<int>(done_.size()) > limit_) done_.pop_front();
}

void History::Undone() {
  if (done_.empty()) return;
  // Closing the open step stops a later change in the same gesture from merging into a step that
  // is no longer done.
  gestureStepOpen_ = false;
  undone_.push_back(std::move(done_.back()));
  done_.pop_back();
}

void History::Redone() {
  if (undone_.empty()) return;
  done_.push_back(std::move(undone_.back()));
  undone_.pop_back();
}

void History::End(HistoryEnd why) {
  done_.clear();
  undone_.clear();
  gestureStepOpen_ = false;
  // Record and Push reset the reason to None, so it lasts only until the next change.
  endReason_ = why;
}

const char* HistoryEndLine(HistoryEnd why) {
  switch (why) {
    case HistoryEnd::None: return "";
    case HistoryEnd::Connect: return "The history ended: a new connection (its steps belong to the unit before).";
    case HistoryEnd::LinkClosed: return "The history ended: the link was closed.";
    case HistoryEnd::OtherBlock: return "The history ended: the unit sent a group that differs from what was shown.";
    case HistoryEnd::NewId: return "The history ended: the unit took a new ID, which cannot be undone.";
    case HistoryEnd::Unfinished: return "The history ended: a group load did not finish, the unit's group is unknown.";
  }
  return "";
}

}  // namespace k7310
