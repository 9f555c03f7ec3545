#include "backend/operation.h"

#include "backend/device_backend.h"
#include "protocol/group_block.h"

namespace k7310 {

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Done: return "done";
    case Outcome::TimedOut: return "timed out";
    case Outcome::LinkLost: return "link lost";
    case Outcome::Refused: return "refused";
    case Outcome::Cancelled: return "cancelled";
    case Outcome::Failed: return "failed";
  }
  return "?";
}

Operation::Operation(DeviceBackend& backend, const char* name, QObject* parent)
    : QObject(parent), backend_(backend), name_(name) {
  setObjectName(QString::fromLatin1(name));
  step_ = TimeSource().MakeTimer(true, [this] {
    if (!running_ || !next_) return;
    if (const int left = TimeSource().MsUntil(nextDue_); left > 0) {
      step_->Start(left);
      return;
    }
    auto step = std::move(next_);
    next_ = nullptr;
    step();
  });
}

Operation::~Operation() {
  // An operation destroyed while it runs leaves the runner free.
  if (running_) {
    running_ = false;
    backend_.Runner().Abandoned(*this);
  }
}

bool Operation::StartOnRunner() { return backend_.Runner().Start(*this); }

void Operation::After(int ms, std::function<void()> step) {
  next_ = std::move(step);
  nextDue_ = TimeSource().In(ms);
  step_->Start(ms);
}

void Operation::ArmTimeout(const char* timerName, int ms) {
  timeout_ = std::make_unique<WindowTimer>(timerName, ms, TimeSource());
  timeout_->OnTimer([this] {
    timeout_->SetEnabled(false);
    if (running_) Finish(Outcome::TimedOut);
  });
  timeout_->SetEnabled(true);
}

void Operation::DisarmTimeout() {
  if (timeout_) timeout_->SetEnabled(false);
}

void Operation::Finish(Outcome outcome, const QString& reason) {
  if (!running_) return;
  running_ = false;
  step_->Stop();
  next_ = nullptr;
  DisarmTimeout();
  result_ = outcome;
  reason_ = reason;
  CleanUp();
  backend_.Runner().Ended(*this);
  emit Finished(outcome == Outcome::Done);
}

void Operation::FinishRefused(const QString& reason) {
  DisarmTimeout();
  After(kRefusedGraceMs, [this, reason] { Finish(Outcome::Failed, reason); });
}

Clock& Operation::TimeSource() const { return backend_.TimeSource(); }
DeviceSession& Operation::Session() { return backend_.session_; }
PortList& Operation::Ports() { return backend_.ports_; }
bool Operation::Transmit(const Bytes& frame) { return backend_.TransmitCurrent(frame); }
bool Operation::TransmitBlockBody(std::span<const std::uint8_t, kUsbBlockBodySize> body) {
  return backend_.TransmitBlockBody(body);
}

void Operation::UploadBlock(const Bytes& header, const std::string& block, int group, int pauseMs,
                            std::function<void()> then, std::function<void(bool header)> refused) {
  auto stop = [this, refused](bool inHeader) {
    if (refused)
      refused(inHeader);
    else
      FinishRefused(inHeader ? QStringLiteral("a header was not sent") : QStringLiteral("a body was not sent"));
  };
  Session().PendingBlock = block;
  if (!Transmit(header)) {
    stop(true);
    return;
  }
  After(pauseMs, [this, block, group, then = std::move(then), stop] {
    const Bytes body = BuildBlockBody(block, Session().DeviceIndex, group);
    if (!TransmitBlockBody(std::span<const std::uint8_t, kUsbBlockBodySize>(body.data(), body.size()))) {
      stop(false);
      return;
    }
    then();
  });
}
void Operation::QueueCommand(int slot) { backend_.QueueCommand(slot); }
bool Operation::OpenSerialPort() { return backend_.OpenSerialPort(); }
void Operation::CloseSerialPort() { backend_.CloseSerialPort(); }
void Operation::TakeArrived() { backend_.TakeArrived(); }
void Operation::SetSearchRunning(bool on) { backend_.SetSearchRunning(on); }
void Operation::SetTimer(TimerId id, bool on) { backend_.timers_[id].SetEnabled(on); }

// --- The runner ------------------------------------------------------------------------------------------------

bool OperationRunner::Start(Operation& op) {
  if (op.running_) return false;
  if (current_) {
    op.result_ = Outcome::Refused;
    op.reason_ = QStringLiteral("%1 runs").arg(QString::fromLatin1(current_->Name()));
    return false;
  }
  current_ = &op;
  ownsLink_ = op.OwnsLink();
  afterwards_ = static_cast<int>(op.Afterwards());
  op.running_ = true;
  op.cancelled_ = false;
  op.result_ = Outcome::Done;
  op.reason_.clear();
  if (op.OwnsLink()) {
    // The long action sends its frames itself: the poll, the scan and the no-answer watchdog rest meanwhile. A
    // send of the scan may be under way (its frame due, or its pause after which the poll and the scan resume): it
    // is stopped too, or its frame would go out between the action's frames (between an upload's header and body)
    // and its resume would bring the poll back while the action runs. Its slot is pending again, so that it goes
    // after the action (unless the group the action loads replaces it).
    auto& timers = backend_.timers_;
    const bool sending = timers[TimerId::Timer7].Enabled() || timers[TimerId::Timer4].Enabled();
    pollWasOn_ = timers[TimerId::Timer1].Enabled() || sending;
    scanWasOn_ = timers[TimerId::sendTimer].Enabled() || sending;
    DeviceSession& s = backend_.session_;
    if (timers[TimerId::Timer7].Enabled() && s.CurrentSlot != 0) s.commandSlots.RaiseSlot(s.CurrentSlot);
    s.CurrentSlot = 0;
    for (TimerId id : {TimerId::Timer1, TimerId::sendTimer, TimerId::intimer, TimerId::Timer7, TimerId::Timer4})
      timers[id].SetEnabled(false);
  }
  emit OperationStarted(&op);
  op.Run();
  return true;
}

void OperationRunner::Deliver(const Reply& reply) {
  if (current_) current_->OnReply(reply);
}

void OperationRunner::LinkLost() {
  if (current_) current_->OnLinkLost();
}

void OperationRunner::SlotSent() {
  if (current_) current_->OnSlotSent();
}

void OperationRunner::Ended(Operation& op) {
  if (current_ != &op) return;
  current_ = nullptr;
  if (ownsLink_ && backend_.LinkOpen()) {
    // Whatever the ending (a failed upload, a source that did not answer), the scan runs again: without it every
    // edit made afterwards would be queued and never sent. In broadcast mode, where nothing answers, it is all the
    // traffic there is.
    bool poll = false;
    switch (static_cast<Operation::Resume>(afterwards_)) {
      case Operation::Resume::AsBefore: poll = pollWasOn_ || scanWasOn_; break;
      case Operation::Resume::PollAndScan: poll = true; break;
      case Operation::Resume::ScanOnly: break;
    }
    if (poll) backend_.timers_[TimerId::Timer1].SetEnabled(true);
    backend_.timers_[TimerId::sendTimer].SetEnabled(true);
  }
  emit OperationEnded(&op);
}

void OperationRunner::Abandoned(Operation& op) {
  if (current_ != &op) return;
  DeviceSession& s = backend_.session_;
  s.flags.AwaitRecall = false;
  s.flags.AwaitSaveAck = false;
  s.flags.AwaitDumpOne = false;
  s.flags.AwaitDumpAll = false;
  s.DumpCount = 0;
  // A handshake's watchdogs would end the link it no longer waits on.
  for (TimerId id : {TimerId::chcon, TimerId::chcon112, TimerId::chcon188}) backend_.timers_[id].SetEnabled(false);
  Ended(op);
}

}  // namespace k7310
