#include "backend/device_backend.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "backend/eq_flatten.h"
#include "backend/handshake.h"
#include "protocol/catalogue.h"
#include "protocol/group_block.h"
#include "protocol/parser.h"
#include "protocol/scheduler.h"

namespace k7310 {

DeviceBackend::DeviceBackend(Clock& clock, QObject* parent) : QObject(parent), clock_(clock), timers_(clock) {
  timers_[TimerId::sendTimer].OnTimer([this] {
    ScanTick(session_, *this);
    // The scan rests while nothing is pending; the next raise wakes it with a full interval.
    if (!session_.commandSlots.AnyPending()) timers_[TimerId::sendTimer].Idle();
  });
  session_.commandSlots.onRaise = [this] { timers_[TimerId::sendTimer].Wake(); };
  timers_[TimerId::Timer7].OnTimer([this] { SendTick(session_, *this); });
  timers_[TimerId::Timer4].OnTimer([this] { ResumeTick(*this); });
  timers_[TimerId::Timer1].OnTimer([this] { PollTick(session_, *this); });
  timers_[TimerId::intimer].OnTimer([this] { NoAnswerToPoll(); });
  timers_[TimerId::chcon].OnTimer([this] { LostLink(0); });
  timers_[TimerId::chcon112].OnTimer([this] { LostLink(1); });
  timers_[TimerId::chcon188].OnTimer([this] { LostLink(2); });
  timers_[TimerId::refurbish].OnTimer([this] { RefreshPortList(); });
  timers_[TimerId::brocar1].OnTimer([this] { CheckPortPresent(); });
  connect(&runner_, &OperationRunner::OperationStarted, this, [this](Operation* op) { OperationStarted(op); });
  connect(&runner_, &OperationRunner::OperationEnded, this, [this](Operation* op) { OperationEnded(op); });
}

DeviceBackend::~DeviceBackend() = default;

void DeviceBackend::SetSerialLink(Link* link) {
  if (serial_) disconnect(serial_, nullptr, this, nullptr);
  serial_ = link;
  if (!serial_) return;
  connect(serial_, &Link::Arrived, this, [this](const std::string& hex) { Receive(hex); });
  connect(serial_, &Link::Vanished, this, [this] { PortVanished(); });
}

void DeviceBackend::SetUsbLink(UsbLink* link) {
  if (usb_) {
    disconnect(usb_, nullptr, this, nullptr);
    usb_->SetHeld(false);
  }
  usb_ = link;
  if (!usb_) return;
  connect(usb_, &Link::Arrived, this, [this](const std::string& hex) { Receive(hex); });
  connect(usb_, &Link::Vanished, this, [this] { UsbVanished(); });
  UpdateUsbHold();
}

void DeviceBackend::SetSearchRunning(bool on) {
  searchRunning_ = on;
  UpdateUsbHold();
}

void DeviceBackend::UpdateUsbHold() {
  if (usb_) usb_->SetHeld(serialOpen_ || searchRunning_);
}

void DeviceBackend::Start() {
  broadcastOn_ = false;
  session_.flags = {};
  session_.DeviceIndex = 0;
  session_.model.NewDeviceId = 1;
  session_.model.BtlMode = 0;
  SetSearchRunning(false);
  ports_.Build();
  timers_[TimerId::refurbish].SetEnabled(true);
  timers_[TimerId::brocar1].SetEnabled(true);
}

// --- Sending ---------------------------------------------------------------------------------------------------

bool DeviceBackend::Polling() const { return timers_[TimerId::Timer1].Enabled(); }
bool DeviceBackend::AnswerDue() const { return timers_[TimerId::intimer].Enabled(); }
bool DeviceBackend::ChangesPending() const {
  return session_.commandSlots.AnyPending() || timers_[TimerId::Timer7].Enabled();
}

bool DeviceBackend::TransmitCurrent(const Bytes& frame) {
  txFrame_ = frame;
  // The report keeps whatever earlier frames left behind this one.
  StageFrame(hidReport_, frame);
  if (txFrame_.empty()) return true;
  return Transmit([this](UsbLink& usb) { return usb.SendReport(hidReport_); });
}

bool DeviceBackend::TransmitBlockBody(std::span<const std::uint8_t, kUsbBlockBodySize> body) {
  txFrame_.assign(body.begin(), body.end());
  return Transmit([this, body](UsbLink& usb) { return usb.SendBlockBody(hidReport_, body); });
}

bool DeviceBackend::Transmit(const std::function<bool(UsbLink&)>& usb) {
  // A frame for a link that is not open, or that the link refuses, is counted and reported, never lost unseen.
  bool sent = false;
  if (session_.LinkOpen) {
    if (UsbInUse())
      sent = usb(*usb_);
    else
      sent = serial_ && serial_->Write(txFrame_);
  }
  if (sent) {
    // A replayed step's frames have all gone.
    if (inFlight_ != 0 && !session_.commandSlots.AnyPending()) inFlight_ = 0;
    emit Sent(txFrame_);
    return true;
  }
  ++sendFailures_;
  ReplaySendFailed();
  emit SendFailed();
  return false;
}

void DeviceBackend::QueueCommand(int slot) { k7310::QueueCommand(session_, slot); }

// --- The link --------------------------------------------------------------------------------------------------

bool DeviceBackend::OpenSerialPort() {
  const QString path = ports_.PathOf(ports_.PortNumber);
  session_.LinkOpen = serial_ && !path.isEmpty() && serial_->Open(path);
  serialOpen_ = session_.LinkOpen;
  openFailure_.clear();
  if (serial_ && !path.isEmpty() && !session_.LinkOpen) {
    const QString why = serial_->OpenError();
    openFailure_ = QStringLiteral("%1: %2").arg(path, why.isEmpty() ? QStringLiteral("cannot be opened") : why);
  }
  UpdateUsbHold();
  return session_.LinkOpen;
}

void DeviceBackend::TakeArrived() {
  if (Link* link = InUse(); link && session_.LinkOpen) link->TakeArrived();
}

void DeviceBackend::CloseSerialPort() {
  if (!session_.LinkOpen) return;
  if (usb_) usb_->Close();
  if (serialOpen_ && serial_) serial_->Close();
  serialOpen_ = false;
  session_.LinkOpen = false;
  // With the serial port closed the USB link may take the processor again.
  UpdateUsbHold();
}

// --- Connecting ------------------------------------------------------------------------------------------------

bool DeviceBackend::OpenForConnect() {
  // The unit of the next link may be another one: nothing of this history may be applied to it.
  EndHistory(HistoryEnd::Connect);
  if (!UsbInUse()) {
    const int selected = ports_.Selected();
    const auto& numbers = ports_.PortNumbers();
    if (selected >= 0 && static_cast<std::size_t>(selected) < numbers.size())
      ports_.PortNumber = numbers[static_cast<std::size_t>(selected)];
  }
  // A new link awaits no reply of the last one (a store's acknowledge that never came, for one).
  session_.flags = {};
  session_.DumpCount = 0;
  SetSearchRunning(false);
  usbIdKnown_ = false;
  // A link still open is closed first (the serial link lets a frame on its way out before it closes).
  if (session_.LinkOpen) CloseSerialPort();
  session_.commandSlots.ClearAllSlots();
  if (UsbInUse()) {
    // No port to open: the USB link is marked as the one in use.
    session_.LinkOpen = usb_->Open({});
    ports_.PortNumber = kPortHid;
  } else {
    OpenSerialPort();
  }
  if (!session_.LinkOpen) {
    ports_.PortNumber = kPortNotFound;
    return false;
  }
  return true;
}

Operation& DeviceBackend::Handshake() {
  if (!handshake_) handshake_ = std::make_unique<ConnectHandshake>(*this);
  return *handshake_;
}

Operation& DeviceBackend::Flattening() {
  if (!flatten_) flatten_ = std::make_unique<EqFlatten>(*this);
  return *flatten_;
}

VerbResult DeviceBackend::Connect() {
  if (runner_.Busy()) return VerbResult::Busy;
  if (!OpenForConnect()) return VerbResult::NoLink;
  // Nothing answers in broadcast mode: nothing is asked and no watchdog is armed; the user confirms first.
  if (session_.DeviceIndex == kBroadcastIndex) return VerbResult::Stored;
  runner_.Start(Handshake());
  if (ports_.PortNumber != kPortNotFound) MarkConnected();
  return VerbResult::Queued;
}

void DeviceBackend::ConfirmBroadcast() {
  if (session_.LinkOpen && session_.DeviceIndex == kBroadcastIndex) MarkConnected();
}

void DeviceBackend::MarkConnected() {
  SetState(session_.DeviceIndex == kBroadcastIndex ? ConnectionState::Broadcast : ConnectionState::Connecting);
}

void DeviceBackend::Disconnect(bool full) {
  emit Disconnecting(full);
  timers_[TimerId::Timer1].SetEnabled(false);
  timers_[TimerId::intimer].SetEnabled(false);
  timers_[TimerId::sendTimer].SetEnabled(false);
  txFrame_.clear();
  ports_.PortNumber = kPortNone;
  CloseSerialPort();
  session_.LinkOpen = false;
  // A long action on this link ends with it.
  runner_.LinkLost();
  // Nothing of this link may act on the next one: a send or its resume can be due, and an unfinished handshake
  // has its watchdogs armed.
  for (TimerId id : {TimerId::Timer1, TimerId::intimer, TimerId::sendTimer, TimerId::Timer7, TimerId::Timer4,
                     TimerId::chcon, TimerId::chcon112, TimerId::chcon188})
    timers_[id].SetEnabled(false);
  session_.CurrentSlot = 0;
  EndHistory(HistoryEnd::LinkClosed);
  if (full) SetState(ConnectionState::Disconnected);
  emit Disconnected(full);
}

void DeviceBackend::SetState(ConnectionState state) {
  if (state == state_) return;
  state_ = state;
  emit StateChanged(state_);
}

void DeviceBackend::LostLink(int stage) {
  if (stage <= 0) timers_[TimerId::chcon].SetEnabled(false);
  if (stage <= 1) timers_[TimerId::chcon112].SetEnabled(false);
  timers_[TimerId::chcon188].SetEnabled(false);
  // A watchdog of a link that is already down must not act on the next one.
  if (state_ == ConnectionState::Disconnected) return;
  Disconnect(true);
  emit LinkEnded(LinkEnd::NoAnswer, true);
}

void DeviceBackend::NoAnswerToPoll() {
  timers_[TimerId::intimer].SetEnabled(false);
  // Nothing answers in broadcast mode.
  if (session_.DeviceIndex == kBroadcastIndex || state_ == ConnectionState::Disconnected) return;
  Disconnect(true);
  emit LinkEnded(LinkEnd::NoAnswer, true);
}

void DeviceBackend::PortVanished() {
  if (!session_.LinkOpen || UsbInUse()) return;
  if (searchRunning_) {
    // A port that goes away during a search is closed; the search goes on with the next one.
    CloseSerialPort();
    return;
  }
  const bool connected = state_ != ConnectionState::Disconnected;
  Disconnect(connected);
  emit LinkEnded(LinkEnd::PortGone, connected);
}

void DeviceBackend::UsbVanished() {
  if (!session_.LinkOpen) return;
  // The warning comes first, then the link is ended.
  const bool connected = state_ != ConnectionState::Disconnected;
  emit LinkEnded(LinkEnd::DeviceRemoved, connected);
  Disconnect(true);
}

void DeviceBackend::RefreshPortList() {
  // A search keeps its port list for the whole sweep.
  if (session_.LinkOpen || searchRunning_) return;
  if (ports_.Refresh()) emit PortListChanged();
}

void DeviceBackend::CheckPortPresent() {
  // A search opens its ports itself and notices one that fails.
  if (!session_.LinkOpen || UsbInUse() || searchRunning_) return;
  if (ports_.present(ports_.SelectedPath())) return;
  PortVanished();
}

void DeviceBackend::RestPoll() {
  timers_[TimerId::Timer1].SetEnabled(false);
  timers_[TimerId::intimer].SetEnabled(false);
}

void DeviceBackend::ResumePoll() {
  // A long action gives the poll back itself (the connect's handshake when the names have come).
  if (session_.LinkOpen && !runner_.Busy()) timers_[TimerId::Timer1].SetEnabled(true);
}

bool DeviceBackend::ApplyBlock(std::string_view blockText) {
  if (!k7310::ApplyBlock(session_, blockText)) return false;
  emit ModelApplied();
  return true;
}

// --- Reception -------------------------------------------------------------------------------------------------

void DeviceBackend::Receive(const std::string& hex) {
  Link* link = InUse();
  if (link && link->Can().wholeReplies)
    session_.RxHex = hex;
  else
    session_.RxHex += hex;
  // Any reception counts as an answer for the watchdogs, and ends a partly assembled USB reply (whichever link
  // it came on).
  if (serial_) serial_->ResetAssembly();
  if (usb_) usb_->ResetAssembly();
  timers_[TimerId::chcon].SetEnabled(false);
  timers_[TimerId::intimer].SetEnabled(false);
  for (const Reply& reply : ParseReceived(session_)) {
    Dispatch(reply);
    // The long action that awaits it sees the reply after the backend has acted on it.
    runner_.Deliver(reply);
  }
}

void DeviceBackend::Dispatch(const Reply& reply) {
  std::visit(
      [this](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, rx::DeviceSettings>) {
          if (UsbInUse()) {
            // Alone on its link, the unit answers any index and names its own ID here: later settings writes carry
            // it, so that a threshold change does not renumber the unit.
            session_.model.NewDeviceId = std::min(r.values.replyingIndex + 1, 255);
            usbIdKnown_ = true;
          }
          emit DeviceSettingsReceived(r.values);
        } else if constexpr (std::is_same_v<R, rx::Status>) {
          emit StatusReceived(r.values);
        } else if constexpr (std::is_same_v<R, rx::SettingsAck>) {
          if (r.awaited) emit SettingsAcknowledged();
        } else if constexpr (std::is_same_v<R, rx::StoreAck>) {
          if (r.awaited) emit StoreAcknowledged();
        } else if constexpr (std::is_same_v<R, rx::ActiveGroup>) {
          // A block kept, for a file or stored goes to the operation that asked for it (delivered after this). An
          // applied group is shown, and its names are asked (at a connect, and for a block nobody asked for).
          if (r.route == rx::BlockRoute::Apply || r.route == rx::BlockRoute::Recall) {
            emit ModelApplied();
            emit PortSelectionLocked();
          }
          if (r.route == rx::BlockRoute::Apply) {
            // A group nobody asked for that differs from the history's view: the unit changed under the history.
            if (!history_.Empty() && !recording_ && !blockReplayOp_ &&
                ModelBlockText({}, session_.model) != ModelBlockText({}, view_))
              EndHistory(HistoryEnd::OtherBlock);
            view_ = session_.model;
            TransmitCurrent(QueryGroupNames(session_.DeviceIndex));
          }
        } else if constexpr (std::is_same_v<R, rx::Names>) {
          emit GroupNamesReceived();
        }
      },
      reply);
}

}  // namespace k7310
