// A long action (a connect handshake, a device search, an ID assignment, a group transfer, a load): it starts on the
// backend's operation runner, takes its steps on single-shot timers of the event loop (never in a nested wait),
// may own a time-out, reports progress, can be cancelled, and finishes exactly once with an outcome and a reason.
// The runner hands it every decoded reply while it runs and tells it when the link is lost. Only operations set
// routing flags; they reach the session and the link through the protected calls below.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "link/clock.h"
#include "backend/window_timer.h"
#include "protocol/frame.h"
#include "protocol/hid_reports.h"
#include "protocol/reply.h"
#include "protocol/timers.h"

namespace k7310 {

class DeviceBackend;
struct DeviceSession;
class PortList;

enum class Outcome {
  Done,       // ran to its end
  TimedOut,   // its own time-out fired first
  LinkLost,   // the link went away under it
  Refused,    // it could not start (another operation holds the link, no link, bad input)
  Cancelled,  // the user stopped it
  Failed,     // a step failed (a send refused, a port that would not open, ...)
};

const char* OutcomeName(Outcome outcome);

// A frame the link refused ends an operation as Failed this long after (nothing more is sent meanwhile), unless the
// link is found gone first: a pulled USB cable fails the next write before the device watch (every 250 ms) sees it.
inline constexpr int kRefusedGraceMs = 500;

class Operation : public QObject {
  Q_OBJECT

 public:
  Operation(DeviceBackend& backend, const char* name, QObject* parent = nullptr);
  ~Operation() override;

  const char* Name() const { return name_; }
  bool Running() const { return running_; }
  // Asks the action to stop at its next step; it still finishes (with what it has).
  virtual void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  // The outcome of the last run, and why (empty when it is plain).
  Outcome Result() const { return result_; }
  const QString& Reason() const { return reason_; }
  // An operation that owns the link: while it runs the status poll, the slot scan and the no-answer watchdog rest.
  // At its end, whatever the outcome, the slot scan runs again while the link is still open (an edit made afterwards
  // must reach the unit); the poll is given back as Afterwards() says, which may depend on the outcome (Result() is
  // set by then).
  virtual bool OwnsLink() const { return false; }
  enum class Resume {
    AsBefore,     // the poll runs again if the poll or the scan ran before
    PollAndScan,  // the poll runs again
    ScanOnly,     // the poll stays off (the scan's first send brings it back)
  };
  virtual Resume Afterwards() const { return Resume::AsBefore; }
  // What the action does to the unit, for the edit history: it puts a block into the active set (one step whose
  // undo puts the block before back), or it makes the unit another one (the history ends).
  enum class Effect { None, Recall, Upload, InitialData, NewId, Store };
  virtual Effect UnitEffect() const { return Effect::None; }
  // The group a recall loads or a store writes (its item).
  virtual int EffectItem() const { return 0; }
  // A store over a group: the group's block and name before it (read first; empty when it could not be read) and
  // the name it stored.
  virtual const std::string& StoredBlockBefore() const { static const std::string none; return none; }
  virtual const std::string& StoredNameBefore() const { return StoredBlockBefore(); }
  virtual const std::string& StoredName() const { return StoredBlockBefore(); }

 signals:
  void Progress(int percent);
  // `completed`: it ran to its end (Result() says why not otherwise).
  void Finished(bool completed);

 protected:
  friend class OperationRunner;

  // The first step; the runner calls it once the operation holds the runner.
  virtual void Run() = 0;
  // A decoded reply arrived while it runs.
  virtual void OnReply(const Reply& /*reply*/) {}
  // A pending slot's frame has gone out through the scan while it runs.
  virtual void OnSlotSent() {}
  // The link went away: the default finishes with LinkLost.
  virtual void OnLinkLost() { Finish(Outcome::LinkLost); }
  // Last words before Finished (stop timers, give back what it took); called once, whatever the outcome.
  virtual void CleanUp() {}

  // Starts through the backend's runner: false (and Result() Refused) when another operation holds it.
  bool StartOnRunner();
  // The next step after `ms` milliseconds, never sooner (a wait between frames is a lower bound for the unit): a
  // timer that fires before the time on the clock is over waits for the rest. Replaces a step not yet taken.
  void After(int ms, std::function<void()> step);
  // Arms the time-out (a named window timer, so tests and logs can tell it): Finish(TimedOut) when it fires.
  void ArmTimeout(const char* timerName, int ms);
  void DisarmTimeout();
  void ReportProgress(int percent) { emit Progress(percent); }
  void Finish(Outcome outcome, const QString& reason = {});
  // The link refused a frame: no further step is taken; Failed with the reason after kRefusedGraceMs, or LinkLost if
  // the link goes meanwhile.
  void FinishRefused(const QString& reason);

  // The backend's clock: every wait of an operation runs on it.
  Clock& TimeSource() const;
  // The backend's writable parts, for operations only.
  DeviceBackend& Backend() { return backend_; }
  DeviceSession& Session();
  PortList& Ports();
  // The one transmit decision, directly (a long action sends its frames without the command slots).
  bool Transmit(const Bytes& frame);
  // The body of a group upload: six reports on USB, one write on serial.
  bool TransmitBlockBody(std::span<const std::uint8_t, kUsbBlockBodySize> body);
  // A block upload: `header`, a wait of `pauseMs`, then the body of `block` for group `group` (0: the active set;
  // six reports on USB, one write on serial), then `then`. The block is the session's pending block meanwhile. A
  // header or body the link refuses stops it there (`then` is not called): `refused` is told which part it was;
  // without one the operation ends with FinishRefused ("a header was not sent", "a body was not sent").
  void UploadBlock(const Bytes& header, const std::string& block, int group, int pauseMs, std::function<void()> then,
                   std::function<void(bool header)> refused = {});
  void QueueCommand(int slot);
  bool OpenSerialPort();
  void CloseSerialPort();
  void TakeArrived();
  void SetSearchRunning(bool on);
  void SetTimer(TimerId id, bool on);

 private:
  DeviceBackend& backend_;
  const char* name_;
  bool running_ = false;
  bool cancelled_ = false;
  Outcome result_ = Outcome::Done;
  QString reason_;
  std::unique_ptr<ClockTimer> step_;
  std::function<void()> next_;
  Clock::Time nextDue_{};
  std::unique_ptr<WindowTimer> timeout_;
};

// An operation that owns the link (OwnsLink): the poll and the scan rest while it runs and both run again at its end,
// whatever the outcome, unless it says otherwise (Afterwards).
class LinkOwningOperation : public Operation {
  Q_OBJECT

 public:
  using Operation::Operation;
  bool OwnsLink() const final { return true; }
  Resume Afterwards() const override { return Resume::PollAndScan; }
};

// Starts operations one at a time. The rule: an operation that wants to start while another runs is refused
// (Outcome::Refused, nothing of it runs); nothing is queued, so a click never acts later than the user meant.
class OperationRunner : public QObject {
  Q_OBJECT

 public:
  explicit OperationRunner(DeviceBackend& backend) : backend_(backend) {}
  bool Start(Operation& op);
  Operation* Current() const { return current_; }
  bool Busy() const { return current_ != nullptr; }

 signals:
  void OperationStarted(Operation* op);
  void OperationEnded(Operation* op);

 private:
  friend class DeviceBackend;
  friend class Operation;

  // A decoded reply, for the operation that runs.
  void Deliver(const Reply& reply);
  void LinkLost();
  void SlotSent();
  // The operation has finished: the traffic it took is given back.
  void Ended(Operation& op);
  // The operation is being destroyed while it runs: what it awaited is awaited no more (its own clean-up, a
  // virtual, can no longer be called), then it ends as any other.
  void Abandoned(Operation& op);

  DeviceBackend& backend_;
  Operation* current_ = nullptr;
  bool pollWasOn_ = false;
  bool scanWasOn_ = false;
  // The running operation's answers, asked when it started: its destructor cannot ask them again.
  bool ownsLink_ = false;
  int afterwards_ = 0;
};

}  // namespace k7310
