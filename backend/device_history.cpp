// The edit history's side of the device backend: recording what the verbs and the long actions changed, replaying
// a step through the same verbs (or the block uploader), and ending the history when the unit may not be the one it
// was made on.
#include <algorithm>

#include "backend/device_backend.h"
#include "protocol/group_block.h"

namespace k7310 {

std::string DeviceBackend::ModelBlock() const { return ModelBlockText(session_.ShownBlock, session_.model); }

void DeviceBackend::Note(HistoryField field, int index, std::array<int, 2> before, std::array<int, 2> after) {
  if (replaying_) return;
  // A value set again is no step (inside a gesture it may still be merged with what follows).
  if (before == after && !history_.InGesture()) return;
  history_.Record({field, index, before, after});
  emit HistoryChanged();
}

void DeviceBackend::EndGesture() {
  history_.EndGesture();
  emit HistoryChanged();
}

void DeviceBackend::EndHistory(HistoryEnd why) {
  const bool had = !history_.Empty();
  inFlight_ = 0;
  blockReplay_ = 0;
  blockReplayOp_ = nullptr;
  history_.End(why);
  view_ = session_.model;
  if (had) emit HistoryEnded(why);
  emit HistoryChanged();
}

VerbResult DeviceBackend::Apply(const FieldChange& c, bool before) {
  const std::array<int, 2>& v = before ? c.before : c.after;
  const int i = c.index;
  switch (c.field) {
    case HistoryField::OutGain: return SetOutGain(i, v[0]);
    case HistoryField::OutOn: return SetOutOn(i, v[0] != 0);
    case HistoryField::Polarity: return SetPolarity(i, v[0] != 0);
    case HistoryField::Delay: return SetDelay(i, v[0]);
    case HistoryField::MasterVolume: return SetMasterVolume(v[0]);
    case HistoryField::Recoup: return SetRecoup(v[0] != 0);
    case HistoryField::LimThreshold: return SetLimiter(i, LimiterField::Threshold, v[0]);
    case HistoryField::LimAttack: return SetLimiter(i, LimiterField::Attack, v[0]);
    case HistoryField::LimRelease: return SetLimiter(i, LimiterField::Release, v[0]);
    case HistoryField::EqFreq: return SetEqFreq(i, v[0]);
    case HistoryField::EqQ: return SetEqQ(i, v[0]);
    case HistoryField::EqGain: return SetEqGain(i, v[0]);
    case HistoryField::EqType: return SetEqType(i, v[0]);
    case HistoryField::EqPoint: return SetEqPoint(i, v[0], v[1]);
    case HistoryField::HpfFreq: return SetCrossoverFreq(i, Filter::HighPass, v[0]);
    case HistoryField::LpfFreq: return SetCrossoverFreq(i, Filter::LowPass, v[0]);
    case HistoryField::HpfType: return SetCrossoverType(i, Filter::HighPass, v[0]);
    case HistoryField::LpfType: return SetCrossoverType(i, Filter::LowPass, v[0]);
    case HistoryField::BtlMode: return SetBtlMode(v[0]);
    case HistoryField::TempThreshold: return SetTempThreshold(v[0]);
  }
  return VerbResult::Refused;
}

VerbResult DeviceBackend::Undo() { return Replay(true); }
VerbResult DeviceBackend::Redo() { return Replay(false); }

VerbResult DeviceBackend::Replay(bool undo) {
  if (undo ? !history_.CanUndo() : !history_.CanRedo()) return VerbResult::Refused;
  const HistoryStep step = undo ? history_.NextUndo() : history_.NextRedo();
  const QString label = QString::fromStdString(StepLabel(step));
  // A long action holds the link (a block step's own upload too): the step stays.
  if (runner_.Busy() || blockReplay_ != 0) {
    emit HistoryReplayFailed(undo, label, QStringLiteral("a long action runs"));
    return VerbResult::Busy;
  }
  if (step.kind != HistoryStep::Kind::Fields) {
    const bool stored = step.kind == HistoryStep::Kind::StoredGroup;
    if (stored ? !storedUploader_ : !blockUploader_) return VerbResult::Refused;
    blockReplay_ = step.id;
    blockReplayUndo_ = undo;
    blockReplayOp_ = nullptr;
    // A stored group goes back with its name; the active set is left as the model shows it.
    const std::string& block = undo ? step.blockBefore : step.blockAfter;
    const VerbResult r =
        stored ? storedUploader_(step.group, block, undo ? step.nameBefore : step.nameAfter) : blockUploader_(block);
    if (r != VerbResult::Queued) {
      blockReplay_ = 0;
      blockReplayOp_ = nullptr;
      emit HistoryReplayFailed(undo, label, QString::fromLatin1(VerbResultName(r)));
    }
    return r;
  }
  // The changes go back in the reverse order they were made, and forward in their order.
  std::vector<FieldChange> changes = step.changes;
  if (undo) std::reverse(changes.begin(), changes.end());
  replaying_ = true;
  VerbResult result = VerbResult::Stored;
  std::size_t applied = 0;
  for (; applied < changes.size(); ++applied) {
    const VerbResult r = Apply(changes[applied], undo);
    if (!Accepted(r)) {
      result = r;
      break;
    }
    if (r == VerbResult::Queued || result != VerbResult::Queued) result = r;
  }
  if (applied < changes.size()) {
    // A value the verb did not take: what went is put back, and the step stays where it was.
    while (applied-- > 0) Apply(changes[applied], !undo);
    replaying_ = false;
    emit HistoryReplayFailed(undo, label, QString::fromLatin1(VerbResultName(result)));
    return result;
  }
  replaying_ = false;
  if (undo)
    history_.Undone();
  else
    history_.Redone();
  view_ = session_.model;
  // Until its frames have gone, a link that refuses one puts the step back.
  inFlight_ = result == VerbResult::Queued ? step.id : 0;
  inFlightUndo_ = undo;
  emit HistoryChanged();
  emit HistoryReplayed(undo, label);
  return result;
}

void DeviceBackend::ReplaySendFailed() {
  if (inFlight_ == 0) return;
  const std::uint64_t id = inFlight_;
  inFlight_ = 0;
  const bool undo = inFlightUndo_;
  // The step goes back where it was: the model holds its replayed value, the unit may not; a second try sends the
  // frame again.
  const auto& moved = undo ? history_.UndoneSteps() : std::vector<HistoryStep>(history_.Done().begin(),
                                                                              history_.Done().end());
  if (moved.empty() || moved.back().id != id) return;
  const QString label = QString::fromStdString(StepLabel(moved.back()));
  if (undo)
    history_.Redone();
  else
    history_.Undone();
  emit HistoryChanged();
  emit HistoryReplayFailed(undo, label, QStringLiteral("its frame could not be written; the step stays"));
}

void DeviceBackend::OperationStarted(Operation* op) {
  if (blockReplay_ != 0 && !blockReplayOp_) {
    blockReplayOp_ = op;
    return;
  }
  switch (op->UnitEffect()) {
    case Operation::Effect::Recall:
    case Operation::Effect::Upload:
    case Operation::Effect::InitialData:
      recording_ = op;
      recordingBefore_ = ModelBlock();
      break;
    default: break;
  }
}

void DeviceBackend::OperationEnded(Operation* op) {
  if (op == blockReplayOp_ && blockReplay_ != 0) {
    const bool undo = blockReplayUndo_;
    const std::uint64_t id = blockReplay_;
    blockReplay_ = 0;
    blockReplayOp_ = nullptr;
    const auto& steps = undo ? history_.Done() : std::deque<HistoryStep>(history_.UndoneSteps().begin(),
                                                                          history_.UndoneSteps().end());
    if (steps.empty() || steps.back().id != id) return;
    const QString label = QString::fromStdString(StepLabel(steps.back()));
    if (op->Result() != Outcome::Done) {
      // The upload did not run to its end: what the unit holds is not known; a block that reached it may be half
      // taken. The step stays only when nothing of it went (the model unchanged; a restore of a stored group that
      // stopped early may have written it: the history ends).
      const bool stored = steps.back().kind == HistoryStep::Kind::StoredGroup;
      if (stored || ModelBlock() != (undo ? steps.back().blockAfter : steps.back().blockBefore)) {
        EndHistory(HistoryEnd::Unfinished);
        return;
      }
      emit HistoryReplayFailed(undo, label, op->Reason().isEmpty() ? QString::fromLatin1(OutcomeName(op->Result()))
                                                                  : op->Reason());
      return;
    }
    if (undo)
      history_.Undone();
    else
      history_.Redone();
    view_ = session_.model;
    emit HistoryChanged();
    emit HistoryReplayed(undo, label);
    return;
  }
  if (op->UnitEffect() == Operation::Effect::NewId) {
    if (op->Result() == Outcome::Done) EndHistory(HistoryEnd::NewId);
    return;
  }
  if (op->UnitEffect() == Operation::Effect::Store) {
    // A store over a group whose block was read first is one step; one that could not be read is none (what the
    // group held is not known).
    if (op->Result() != Outcome::Done || op->StoredBlockBefore().empty()) return;
    HistoryStep step;
    step.kind = HistoryStep::Kind::StoredGroup;
    step.group = op->EffectItem();
    step.blockBefore = op->StoredBlockBefore();
    step.nameBefore = op->StoredNameBefore();
    step.blockAfter = ModelBlock();
    step.nameAfter = op->StoredName();
    history_.Push(std::move(step));
    emit HistoryChanged();
    return;
  }
  if (op != recording_) return;
  recording_ = nullptr;
  const std::string after = ModelBlock();
  if (op->Result() != Outcome::Done) {
    // Nothing shown changed: the unit's group is as it was (a recall that timed out before its block came).
    if (after != recordingBefore_) EndHistory(HistoryEnd::Unfinished);
    return;
  }
  HistoryStep step;
  step.kind = HistoryStep::Kind::ActiveBlock;
  switch (op->UnitEffect()) {
    case Operation::Effect::Upload: step.action = BlockAction::Upload; break;
    case Operation::Effect::InitialData: step.action = BlockAction::InitialData; break;
    default: step.action = BlockAction::Recall; break;
  }
  step.group = op->EffectItem();
  step.blockBefore = std::move(recordingBefore_);
  step.blockAfter = after;
  history_.Push(std::move(step));
  view_ = session_.model;
  emit HistoryChanged();
}

}  // namespace k7310
