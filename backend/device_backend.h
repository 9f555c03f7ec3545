// The device backend: everything between the links and the window, without a window. It holds the session (model,
// slots, receive text, routing flags), runs the scheduler, the status poll and the watchdogs on its named timers,
// keeps the connection state and the port list, sends every frame through the one transmit decision, and hands
// each decoded reply to whoever awaits it. The window (or a command-line tool) binds to it through its calls and
// signals; it shows the state, it does not hold it.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "link/clock.h"
#include "backend/device_api.h"
#include "backend/history.h"
#include "link/link.h"
#include "backend/operation.h"
#include "link/port_list.h"
#include "link/usb_link.h"
#include "backend/window_timer.h"
#include "protocol/reply.h"
#include "protocol/session.h"

namespace k7310 {

enum class ConnectionState {
  Disconnected,  // no link, or a link the user has not connected yet
  Connecting,    // the link is up and the connect handshake runs
  Connected,     // the handshake ended: scheduler and status poll run
  Broadcast,     // connected to every unit at once; nothing answers
};

// Why the backend ended a link by itself. LinkEnded comes after the disconnect for NoAnswer and PortGone, and
// before it for DeviceRemoved (the warning shows first, then the link is ended).
enum class LinkEnd {
  NoAnswer,       // a watchdog: the handshake or the poll went unanswered
  PortGone,       // the serial port vanished
  DeviceRemoved,  // the USB processor was unplugged while its link was open
};

class DeviceBackend : public QObject, private SessionDriver {
  Q_OBJECT

 public:
  // Every timer and wait of the backend and its operations runs on `clock` (the event loop's in the programs).
  explicit DeviceBackend(QObject* parent = nullptr) : DeviceBackend(EventLoopClock(), parent) {}
  explicit DeviceBackend(Clock& clock, QObject* parent = nullptr);
  ~DeviceBackend() override;

  // The serial link and the USB link (not owned). While the USB link has the processor taken, it carries every
  // frame and a connect opens no serial port; while the serial link is open or a search runs, the USB link is held
  // (it lists devices but takes none).
  void SetSerialLink(Link* link);
  Link* SerialLinkInUse() const { return serial_; }
  // The port the last connect could not open, and why ("/dev/ttyUSB0: port busy: ..."); empty when it opened.
  const QString& OpenFailure() const { return openFailure_; }
  void SetUsbLink(UsbLink* link);
  UsbLink* UsbLinkInUse() const { return usb_; }
  // The USB link has the processor taken.
  bool UsbInUse() const { return usb_ && usb_->UseHid(); }

  // The start of the program: flags and device index reset, the port list read, the port list upkeep running.
  void Start();

  // --- Reads ---------------------------------------------------------------------------------------------------
  // The session and the model are read-only outside the backend: every change goes through a verb below.
  const DeviceSession& Session() const { return session_; }
  const ParameterModel& Model() const { return session_.model; }
  const PortList& Ports() const { return ports_; }
  const WindowTimer& Timer(TimerId id) const { return timers_[id]; }
  Clock& TimeSource() const { return clock_; }
  ConnectionState State() const { return state_; }
  bool LinkOpen() const { return session_.LinkOpen; }
  bool BroadcastOn() const { return broadcastOn_; }
  const Bytes& TxFrame() const { return txFrame_; }
  const UsbReport& HidReport() const { return hidReport_; }
  int SendFailures() const { return sendFailures_; }
  OperationRunner& Runner() { return runner_; }
  const OperationRunner& Runner() const { return runner_; }
  // The status poll is running (Timer1 on).
  bool Polling() const;
  // A status query has gone out and its answer is awaited (its watchdog is running).
  bool AnswerDue() const;
  // A change is still on its way to the line: a slot waits to be sent, or a frame waits out its pause.
  bool ChangesPending() const;

  // --- Verbs: every change a user makes ------------------------------------------------------------------------
  // Each takes typed values, clamps or refuses them as the controls do, updates the model, and queues the frame of
  // the change (nothing is queued while no link is open: the result is then Stored). Refused changes leave the
  // model as it was. Every accepted change is announced with ModelChanged.
  VerbResult SetOutGain(int channel, int index);          // outputs; clamped to 0..MaxOutGainIndex
  VerbResult SetOutGainDb(int channel, double db);        // clamped to -20..+5 dB (Low: 0 dB), nearest entry
  // Steps move by `delta` and stop at either end; at that end already, nothing changes and they are refused. One
  // rule for every client: the window's spin buttons, the command-line tool and the HTTP API's up and down.
  VerbResult StepOutGain(int channel, int delta);
  VerbResult SetOutOn(int channel, bool on);              // outputs; off is muted
  VerbResult ToggleOutOn(int channel);                    // outputs: muted <-> on
  VerbResult SetPolarity(int channel, bool inverted);     // outputs and Main
  VerbResult TogglePolarity(int channel);                 // outputs and Main
  VerbResult SetMasterVolume(int position);               // clamped to 0..301
  VerbResult SetMasterVolumeDb(std::optional<double> db);  // nearest position of -60..0 dB; nullopt mutes; NaN refused
  VerbResult StepMasterVolume(int delta);                 // positions; as the steps above
  VerbResult SetDelay(int channel, int steps);            // outputs and Main; clamped to 0..412
  VerbResult SetDelayMs(int channel, double ms);          // nearest step; clamped; NaN refused
  VerbResult SetLimiter(int channel, LimiterField field, int item);  // outputs; an item off the list is refused
  VerbResult SetEqFreq(int band, int index);              // flat band; clamped to the table
  VerbResult SetEqFreqHz(int band, double hz);            // clamped to 19.7..21900 Hz, nearest entry
  VerbResult SetEqQ(int band, int index);
  VerbResult SetEqQValue(int band, double q);             // clamped to 0.2..36
  VerbResult SetEqGain(int band, int index);              // the gain of the band's type
  VerbResult SetEqGainDb(int band, double db);            // clamped to -24..+12 dB
  VerbResult StepEq(int band, EqField field, int delta);  // refused beyond either end
  VerbResult SetEqType(int band, int type);               // 0 PEQ, 1 low shelf, 2 high shelf
  VerbResult SetEqPoint(int band, int freqIndex, int gainIndex);  // a marker drag: both at once, one frame
  // "0 dB": the six bands of a channel to 0 dB, six frames with progress (SendProgress), as an operation
  // (Flattening()). Busy while a long action runs: until the active group has arrived (a connect clears the queue
  // when it comes), while an action owns the link, and while the six frames are on their way.
  VerbResult FlattenEq(int channel);
  Operation& Flattening();
  VerbResult SetCrossoverFreq(int channel, Filter filter, int index);
  VerbResult SetCrossoverFreqHz(int channel, Filter filter, double hz);
  VerbResult StepCrossoverFreq(int channel, Filter filter, int delta);
  VerbResult SetCrossoverType(int channel, Filter filter, int type);  // 0..8
  VerbResult SetBtlMode(int mode);                        // 0..3
  VerbResult SetRecoup(bool on);
  // The over-temperature threshold. Its write also carries the unit's ID, so it is kept in the model only in
  // broadcast mode (InBroadcast), and over USB until the unit has named its ID (NotReady).
  VerbResult SetTempThreshold(int index);
  // Asks the unit for its device settings (the reply comes as DeviceSettingsReceived).
  VerbResult RequestDeviceSettings();
  // The unit to address (item index of the ID list: ID - 1), while no link is open (LinkUp otherwise).
  VerbResult SelectDevice(int index);
  // Broadcast mode on or off, while no link is open (LinkUp) and not over USB (UsbLink).
  VerbResult SetBroadcast(bool on);
  // The port list's choice (entry of the list), and the COM menu's item k (1-based): Stored when it names another
  // port; Refused, the port number as it was, for an item off the list, the port already chosen or an entry without
  // a port number.
  VerbResult SelectPort(int entry);
  VerbResult ChooseMenuPort(int k);
  // Where the port list comes from (the composition root and tests).
  void SetPortSource(std::function<QStringList()> source);
  // How the presence check finds a port (the machine's device nodes; tests give their own).
  void SetPortPresence(std::function<bool(const QString& path)> present);
  // Connects to the chosen unit: NoLink when no port could be opened, Busy while a long action runs. In broadcast
  // mode the link opens and waits for ConfirmBroadcast (the result is then Stored); otherwise the handshake runs
  // as an operation (Handshake()) and the result is Queued.
  VerbResult Connect();
  void ConfirmBroadcast();
  Operation& Handshake();
  // Ends the link. `full` is the user's disconnect; without it the connection state stays as it is (the hidden
  // disconnect item, a vanished port while no connect was made).
  void Disconnect(bool full = true);

  // The status poll rests while the window waits on its user (where an edition's file loads want it so): the poll
  // Timer1 and its no-answer watchdog intimer stop. ResumePoll starts the poll again (the next poll arms the
  // watchdog) while a link is open and no long action runs; a scan's send brings it back too.
  void RestPoll();
  void ResumePoll();

  // Copies a block given as text (a file, a kept block) into the model outside the receive path, then tells the
  // window (ModelApplied) as a received group does. No frame is queued for it; pending slots are dropped.
  bool ApplyBlock(std::string_view blockText);

  // --- The edit history ----------------------------------------------------------------------------------------
  // Every accepted verb records its change; a recall, an upload into the active set and the initial data are one
  // step each (the whole block before and after). Undo applies the value before through the same verb (a block
  // through the uploader), redo the value after: Queued/Stored when it went, Refused with nothing to undo or redo,
  // Busy while a long action runs (the step stays), or the verb's own answer when it did not take the value (the
  // step stays). A block step answers Queued and moves when its upload has run (HistoryReplayed), or stays
  // (HistoryReplayFailed). A frame of a replay the link could not write puts the step back where it was.
  const History& EditHistory() const { return history_; }
  VerbResult Undo();
  VerbResult Redo();
  // A drag, a typed value: every change between these is one step (the controls call them on press and release).
  void BeginGesture() { history_.BeginGesture(); }
  void EndGesture();
  // Ends the history, saying why (what cannot be undone, a unit that is no longer the one).
  void EndHistory(HistoryEnd why);
  // How a block goes back into the active set (the presets' active-group upload, started on the runner).
  void SetBlockUploader(std::function<VerbResult(const std::string& block)> upload) {
    blockUploader_ = std::move(upload);
  }
  // How a stored group goes back with its name (the presets' restore), for a store's step. While there is one, a store
  // reads the group it writes over first.
  using StoredGroupUploader = std::function<VerbResult(int item, const std::string& block, const std::string& name)>;
  void SetStoredGroupUploader(StoredGroupUploader upload) { storedUploader_ = std::move(upload); }
  bool KeepsStoredGroups() const { return static_cast<bool>(storedUploader_); }
  // The block the unit holds as the model shows it (the last shown block with the model's records over it).
  std::string ModelBlock() const;

  // --- Reception -----------------------------------------------------------------------------------------------
  // Hex text from the link: appended to the receive text (or replacing it, for links that deliver whole replies),
  // then one parser run, whose replies are dispatched in order.
  void Receive(const std::string& hex);
  bool SearchRunning() const { return searchRunning_; }

 signals:
  void StateChanged(ConnectionState state);
  // A disconnect begins (`full`: the user's, or one the backend makes on its own behalf).
  void Disconnecting(bool full);
  void Disconnected(bool full);
  // The backend ended the link by itself.
  void LinkEnded(LinkEnd why, bool wasConnected);
  void PortListChanged();
  void SendFailed();
  // A frame went out on the link (for logs, and for tests that time the program's own sends).
  void Sent(const Bytes& frame);
  void SendProgress(int percent, bool done);

  // Replies, decoded.
  void DeviceSettingsReceived(const DeviceSettingsReply& reply);
  void StatusReceived(const StatusReply& reply);
  void SettingsAcknowledged();
  void StoreAcknowledged();
  // The active group went into the model (after a connect or a recall).
  void ModelApplied();
  // After an applied active group the device and port choice stay as they are for this link.
  void PortSelectionLocked();
  void GroupNamesReceived();
  // A verb changed the model (the window redraws what shows it; nothing is sent by redrawing).
  void ModelChanged(ModelChange change);
  // The edit history changed (a step recorded, undone, redone, or the history ended).
  void HistoryChanged();
  // A step went out: `undo` or redo, and its label.
  void HistoryReplayed(bool undo, const QString& label);
  // A step could not be undone or redone and stays where it was, with why.
  void HistoryReplayFailed(bool undo, const QString& label, const QString& why);
  // The history ended (HistoryEndLine says why in plain words).
  void HistoryEnded(HistoryEnd why);

 private:
  friend class Operation;
  friend class OperationRunner;
  friend class ConnectHandshake;
  friend class EqFlatten;

  // The one transmit decision: fills TxFrame and the HID report, then the USB link while a USB device is in use,
  // the serial link otherwise. False (and SendFailed) when the link in use could not take the frame.
  bool TransmitCurrent(const Bytes& frame);
  // Builds slot n from the model and marks it pending (nothing while no link is open).
  void QueueCommand(int slot);
  // The body of a group upload (320 payload bytes, checksum, end byte): six reports on USB, one write on serial.
  bool TransmitBlockBody(std::span<const std::uint8_t, kUsbBlockBodySize> body);
  // Opens the port of PortNumber on the serial link; sets LinkOpen on success.
  bool OpenSerialPort();
  // Closes whichever link is open (the USB link is only unmarked: its device stays taken).
  void CloseSerialPort();
  // The open link hands over what has arrived and waits to be handed over (see Link::TakeArrived).
  void TakeArrived();
  // The link side of a connect: takes the chosen entry's port number, forgets unfinished actions, closes a link
  // that is open, clears the slots and opens the link. False when no link could be opened (PortNumber is then 0).
  bool OpenForConnect();
  // The connect has gone through (the window's caption changes now): Connecting, or Broadcast at index 255.
  void MarkConnected();
  // A sweep of the device search owns the serial link; the upkeep timers and the USB link leave it alone meanwhile.
  void SetSearchRunning(bool on);
  // The end of every verb: the model changed (what, which), its frame is queued when a link is open.
  VerbResult Changed(ModelChange::Kind kind, int index, int slot);
  // The channel's six bands to 0 dB, each queued ("0 dB" runs it).
  void FlattenBands(int channel);
  // The history's side of a verb: records an accepted change (not while a step is replayed).
  void Note(HistoryField field, int index, std::array<int, 2> before, std::array<int, 2> after);
  void Note(HistoryField field, int index, int before, int after) { Note(field, index, {before, 0}, {after, 0}); }
  // Applies one value of a change through its verb.
  VerbResult Apply(const FieldChange& change, bool before);
  VerbResult Replay(bool undo);
  void OperationStarted(Operation* op);
  void OperationEnded(Operation* op);
  void ReplaySendFailed();

  // SessionDriver: the scheduler's timers and sends.
  void SetTimer(TimerId id, bool on) override { timers_[id].SetEnabled(on); }
  void Send(const Bytes& frame) override { TransmitCurrent(frame); }
  void SlotSent() override { runner_.SlotSent(); }

  // The link that carries the frames now.
  Link* InUse() const { return UsbInUse() ? static_cast<Link*>(usb_) : serial_; }
  // Writes TxFrame (or, on USB, what `usb` sends) on the link in use; counts and reports a refusal.
  bool Transmit(const std::function<bool(UsbLink&)>& usb);
  void UpdateUsbHold();
  void UsbVanished();
  void Dispatch(const Reply& reply);
  void SetState(ConnectionState state);
  void LostLink(int stage);  // chcon 0, chcon112 1, chcon188 2
  void NoAnswerToPoll();
  void PortVanished();
  void RefreshPortList();
  void CheckPortPresent();

  Clock& clock_;
  DeviceSession session_;
  TimerSet timers_;
  PortList ports_;
  Link* serial_ = nullptr;
  QString openFailure_;
  UsbLink* usb_ = nullptr;
  bool serialOpen_ = false;
  ConnectionState state_ = ConnectionState::Disconnected;
  Bytes txFrame_;
  UsbReport hidReport_{};
  bool searchRunning_ = false;
  bool broadcastOn_ = false;
  // Over USB the unit names its ID in its settings reply; until then a settings write could renumber it.
  bool usbIdKnown_ = false;
  int sendFailures_ = 0;
  OperationRunner runner_{*this};
  std::unique_ptr<Operation> handshake_;
  std::unique_ptr<Operation> flatten_;
  History history_;
  // The model as the history last saw it: a block from the unit that differs ends the history.
  ParameterModel view_;
  bool replaying_ = false;
  std::function<VerbResult(const std::string&)> blockUploader_;
  StoredGroupUploader storedUploader_;
  // A replayed step whose frames are on their way (its id, and whether it was an undo); 0: none.
  std::uint64_t inFlight_ = 0;
  bool inFlightUndo_ = false;
  // A block step's upload: the step, the direction, the operation once it started.
  std::uint64_t blockReplay_ = 0;
  bool blockReplayUndo_ = false;
  Operation* blockReplayOp_ = nullptr;
  // A long action that changes the active group, and the block before it.
  Operation* recording_ = nullptr;
  std::string recordingBefore_;
};

}  // namespace k7310
