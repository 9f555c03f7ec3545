/*
 * Drives the outgoing command cycle of a DeviceSession. QueueCommand fills slots; ScanTick takes
 * the next pending slot and arms Timer7. SendTick sends that slot's frame and arms Timer4, and
 * ResumeTick re-arms Timer1 and sendTimer. PollTick sends a status query and arms intimer. Each of
 * these that takes the session does nothing while LinkOpen is false.
 */
#include "protocol/scheduler.h"

#include "protocol/catalogue.h"
#include "protocol/group_block.h"

namespace k7310 {

void QueueCommand(DeviceSession& s, int slot) {
  if (!s.LinkOpen) return;
  // This query slot is only raised; no frame is built for it here.
  if (slot == kQueryDeviceSettingsSlot) {
    s.commandSlots.RaiseSlot(slot);
    return;
  }
  // The frame is built from the model as it stands now.
  s.commandSlots.Store(slot, BuildSlotFrame(slot, s.model, s.DeviceIndex));
}

bool QueueDeviceSettings(DeviceSession& s) {
  if (!s.LinkOpen) return false;
  s.RxHex.clear();
  QueueCommand(s, kDeviceSettingsSlot);
  // A unit addressed under the broadcast index keeps it. Otherwise later frames go to the new ID,
  // so NewDeviceId 3 gives index 2, and true reports the change.
  if (s.DeviceIndex == kBroadcastIndex) return false;
  s.DeviceIndex = static_cast<std::uint8_t>(s.model.NewDeviceId - 1);
  return true;
}

void ScanTick(DeviceSession& s, SessionDriver& h) {
  if (!s.LinkOpen) return;
  const int n = s.commandSlots.TakeNext();
  // Zero means no slot was pending.
  if (n == 0) return;
  s.CurrentSlot = n;
  h.SetTimer(TimerId::sendTimer, false);
  h.SetTimer(TimerId::Timer1, false);
  h.SetTimer(TimerId::intimer, false);
  h.SetTimer(TimerId::Timer7, true);
}

void SendTick(DeviceSession& s, SessionDriver& h) {
  if (!s.LinkOpen) return;
  h.SetTimer(TimerId::Timer7, false);
  const Bytes frame = s.commandSlots.FrameFor(s.CurrentSlot, s.DeviceIndex);
  h.Send(frame);
  if (s.DeviceIndex == kBroadcastIndex) h.Send(frame);
  h.SlotSent();
  s.CurrentSlot = 0;
  h.SetTimer(TimerId::Timer4, true);
}

void ResumeTick(SessionDriver& h) {
  h.SetTimer(TimerId::Timer4, false);
  h.SetTimer(TimerId::Timer1, true);
  h.SetTimer(TimerId::sendTimer, true);
}

void PollTick(DeviceSession& s, SessionDriver& h) {
  if (!s.LinkOpen) return;
  // Clearing first lets the reply start the text, since ParseReceived discards text that does not
  // begin with the sync.
  s.RxHex.clear();
  h.Send(QueryStatus(s.DeviceIndex));
  h.SetTimer(TimerId::intimer, true);
}

bool ApplyBlock(DeviceSession& s, std::string_view blockText) {
  if (!IsBlockText(blockText)) return false;
  const bool wasOpen = s.LinkOpen;
  // LinkOpen is off while the model is rewritten, so any QueueCommand or tick reached meanwhile
  // does nothing. Its earlier value is restored at the end.
  s.LinkOpen = false;
  DecodeBlock(blockText, s.model);
  s.ShownBlock = std::string(blockText.substr(0, kBlockTextLength));
  // Slots queued earlier hold frames built from the old model.
  s.commandSlots.ClearAllSlots();
  s.RxHex.clear();
  s.LinkOpen = wasOpen;
  return true;
}

}  // namespace k7310
