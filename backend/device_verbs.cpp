// The verbs of the device backend: every change a user makes, with the clamps and refusals of its control, the
// model update and the frame it queues.
#include <algorithm>
#include <cmath>

#include "protocol/value_tables.h"
#include "backend/device_backend.h"
#include "backend/eq_flatten.h"
#include "protocol/catalogue.h"
#include "protocol/scheduler.h"

namespace k7310 {
namespace {

// Converts an index to the unsigned type that std::array indexing takes. The verbs here call it
// only after a range check or a clamp, because a negative int would wrap to a huge index.
std::size_t U(int i) { return static_cast<std::size_t>(i); }
// k is a band index counted across all channels: channel c owns bands kBandsPerChannel * c up to
// kBandsPerChannel * (c + 1) - 1, as FlattenBands computes them.
bool IsBand(int k) { return k >= 0 && k < kBandCount; }
bool IsChannel(int c) { return c >= 0 && c < kChannelCount; }

// A band keeps two gains, and its type picks which one is live: type 0 uses the peak gain and any
// other type uses the shelf gain. The result is a reference, so the verbs can read and assign
// through it. Changing the type moves neither stored gain.
int& GainInEffect(ParameterModel& m, int k) {
  return m.EqType[U(k)] == 0 ? m.EqPeakGainIndex[U(k)] : m.EqShelfGainIndex[U(k)];
}

// A value typed in a field: clamped to the field's ends, then the nearest entry of its table.
template <std::size_t N>
int NearestClamped(const std::array<double, N>& table, double v, double low, double high) {
  // std::clamp passes NaN through unchanged, so NaN is caught here and gives -1. The typed-value
  // verbs below refuse NaN before calling this, and their index setters would clamp a -1 to 0.
  if (std::isnan(v)) return -1;
  // A value past either end counts as that end, so it lands on the entry nearest the limit. For an
  // output gain the limit is the entry at MaxOutGainIndex(c), so typing a huge dB value selects
  // that index.
  return NearestIndex(table, std::clamp(v, low, high));
}

}  // namespace

// Gives a short text for each result; a value outside the enum gives "?".
const char* VerbResultName(VerbResult result) {
  switch (result) {
    case VerbResult::Queued: return "queued";
    case VerbResult::Stored: return "stored";
    case VerbResult::Refused: return "refused";
    case VerbResult::NoLink: return "no link";
    case VerbResult::LinkUp: return "link up";
    case VerbResult::UsbLink: return "USB link";
    case VerbResult::InBroadcast: return "broadcast";
    case VerbResult::NotReady: return "not ready";
    case VerbResult::Busy: return "busy";
  }
  return "?";
}

// The shared tail of every verb that changes the model. A frame for the slot is queued only when
// the link is open and a slot is given; otherwise the change stays in the model and the result is
// Stored. view_ is copied before the signal is emitted, so listeners that read the view see the
// new value.
VerbResult DeviceBackend::Changed(ModelChange::Kind kind, int index, int slot) {
  const bool queued = session_.LinkOpen && slot != kNoSlot;
  if (queued) QueueCommand(slot);
  view_ = session_.model;
  emit ModelChanged({kind, index});
  return queued ? VerbResult::Queued : VerbResult::Stored;
}

// --- Gain, mute, polarity, volume, delay, limiter ---------------------------------------------------------------

VerbResult DeviceBackend::SetOutGain(int c, int index) {
  // Output gains exist only on output channels; the main channel is refused here.
  if (!IsOutputChannel(c)) return VerbResult::Refused;
  const int before = session_.model.OutGainIndex[U(c)];
  // The top of the range depends on the channel. For example, index 999 is stored as
  // MaxOutGainIndex(c), and the history records that clamped value rather than the one requested.
  session_.model.OutGainIndex[U(c)] = std::clamp(index, 0, MaxOutGainIndex(c));
  // The change is noted even when the value does not move. Inside a gesture, EndGesture later
  // drops changes whose before equals their after.
  Note(HistoryField::OutGain, c, before, session_.model.OutGainIndex[U(c)]);
  return Changed(ModelChange::Output, c, ChannelSettingsSlot(c));
}

DbRange OutGainRangeDb(int c) {
  // The low end is the table's first entry and the high end is the channel's own maximum entry, so
  // channels with different maxima give different ranges.
  return {ChannelGainTable.front(), ChannelGainTable[U(MaxOutGainIndex(c))]};
}

VerbResult DeviceBackend::SetOutGainDb(int c, double db) {
  if (!IsOutputChannel(c) || std::isnan(db)) return VerbResult::Refused;
  const DbRange range = OutGainRangeDb(c);
  return SetOutGain(c, NearestClamped(ChannelGainTable, db, range.low, range.high));
}

// A step is clamped to the ends but refused when it moves nothing. With the gain at its maximum
// and delta +1, next equals now, so no frame is queued and no history is written.
VerbResult DeviceBackend::StepOutGain(int c, int delta) {
  if (!IsOutputChannel(c)) return VerbResult::Refused;
  const int now = session_.model.OutGainIndex[U(c)];
  const int next = std::clamp(now + delta, 0, MaxOutGainIndex(c));
  if (next == now) return VerbResult::Refused;
  return SetOutGain(c, next);
}

VerbResult DeviceBackend::SetOutOn(int c, bool on) {
  if (!IsOutputChannel(c)) return VerbResult::Refused;
  // The old value is read for the history before it is overwritten; the model stores on and off as
  // 1 and 0.
  Note(HistoryField::OutOn, c, session_.model.OutOn[U(c)], on ? 1 : 0);
  session_.model.OutOn[U(c)] = on ? 1 : 0;
  return Changed(ModelChange::Output, c, ChannelSettingsSlot(c));
}

VerbResult DeviceBackend::ToggleOutOn(int c) {
  if (!IsOutputChannel(c)) return VerbResult::Refused;
  // Any stored value other than 1 counts as off, so a toggle from such a value turns the output
  // on.
  return SetOutOn(c, session_.model.OutOn[U(c)] != 1);
}

VerbResult DeviceBackend::TogglePolarity(int c) {
  // Polarity accepts every channel including the main one, unlike the output-only verbs above.
  if (!IsChannel(c)) return VerbResult::Refused;
  return SetPolarity(c, session_.model.OutPolarity[U(c)] != 1);
}

VerbResult DeviceBackend::SetPolarity(int c, bool inverted) {
  if (!IsChannel(c)) return VerbResult::Refused;
  Note(HistoryField::Polarity, c, session_.model.OutPolarity[U(c)], inverted ? 1 : 0);
  session_.model.OutPolarity[U(c)] = inverted ? 1 : 0;
  // The main channel's polarity travels in the main settings frame, not in a channel frame.
  if (c == kMain) return Changed(ModelChange::Main, c, kMainSettingsSlot);
  return Changed(ModelChange::Output, c, ChannelSettingsSlot(c));
}

// The position is clamped to 0..kMaxMasterVolume. There is no channel argument, so the history
// files this change under kMain.
VerbResult DeviceBackend::SetMasterVolume(int position) {
  const int before = session_.model.MasterVolume;
  session_.model.MasterVolume = std::clamp(position, 0, kMaxMasterVolume);
  Note(HistoryField::MasterVolume, kMain, before, session_.model.MasterVolume);
  return Changed(ModelChange::Main, kMain, kMainSettingsSlot);
}

VerbResult DeviceBackend::SetMasterVolumeDb(std::optional<double> db) {
  if (db && std::isnan(*db)) return VerbResult::Refused;
  // An empty optional means off and sets position 0. A number goes through MasterVolumeOfDb, and
  // its value is clamped again by SetMasterVolume.
  return SetMasterVolume(db ? MasterVolumeOfDb(*db).value : 0);
}

// Like StepOutGain, a step that is stopped at either end moves nothing and is refused.
VerbResult DeviceBackend::StepMasterVolume(int delta) {
  const int now = session_.model.MasterVolume;
  const int next = std::clamp(now + delta, 0, kMaxMasterVolume);
  if (next == now) return VerbResult::Refused;
  return SetMasterVolume(next);
}

VerbResult DeviceBackend::SetDelayMs(int c, double ms) {
  if (!IsChannel(c) || std::isnan(ms)) return VerbResult::Refused;
  // The milliseconds become delay steps through DelayStepsOfMs; SetDelay then clamps the steps to
  // 0..kMaxDelaySteps.
  return SetDelay(c, DelayStepsOfMs(ms).value);
}

VerbResult DeviceBackend::SetDelay(int c, int steps) {
  if (!IsChannel(c)) return VerbResult::Refused;
  const int before = session_.model.OutDelay[U(c)];
  session_.model.OutDelay[U(c)] = std::clamp(steps, 0, kMaxDelaySteps);
  Note(HistoryField::Delay, c, before, session_.model.OutDelay[U(c)]);
  if (c == kMain) return Changed(ModelChange::Main, c, kMainSettingsSlot);
  return Changed(ModelChange::Output, c, ChannelSettingsSlot(c));
}

VerbResult DeviceBackend::SetLimiter(int c, LimiterField field, int item) {
  const int f = static_cast<int>(field);
  // Limiter items are refused, not clamped, when out of range. Each of the three fields has its
  // own item count in kLimiterItems.
  if (!IsOutputChannel(c) || f < 0 || f > 2 || item < 0 || item >= kLimiterItems[f]) return VerbResult::Refused;
  ParameterModel& m = session_.model;
  // The pointer array and the kinds array are both indexed by the same f, so their two orders must
  // agree: threshold, attack, release.
  std::array<std::array<int, kOutputCount>*, 3> fields = {&m.LimThreshold, &m.LimAttack, &m.LimRelease};
  constexpr std::array<HistoryField, 3> kinds = {HistoryField::LimThreshold, HistoryField::LimAttack,
                                                 HistoryField::LimRelease};
  Note(kinds[U(f)], c, (*fields[U(f)])[U(c)], item);
  (*fields[U(f)])[U(c)] = item;
  return Changed(ModelChange::Limiter, c, LimiterSlot(c));
}

// --- The equaliser ------------------------------------------------------------------------------------------------

VerbResult DeviceBackend::SetEqFreq(int k, int index) {
  if (!IsBand(k)) return VerbResult::Refused;
  const int before = session_.model.EqFreqIndex[U(k)];
  // k is the band index across all channels, and the frequency index is clamped to
  // 0..kMaxFreqIndex.
  session_.model.EqFreqIndex[U(k)] = std::clamp(index, 0, kMaxFreqIndex);
  Note(HistoryField::EqFreq, k, before, session_.model.EqFreqIndex[U(k)]);
  return Changed(ModelChange::EqBand, k, EqBandSlot(k));
}

VerbResult DeviceBackend::SetEqFreqHz(int k, double hz) {
  if (!IsBand(k) || std::isnan(hz)) return VerbResult::Refused;
  // A typed frequency is clamped to kFreqRangeHz and then mapped to the nearest FreqTable entry.
  return SetEqFreq(k, NearestClamped(FreqTable, hz, kFreqRangeHz.low, kFreqRangeHz.high));
}

VerbResult DeviceBackend::SetEqQ(int k, int index) {
  if (!IsBand(k)) return VerbResult::Refused;
  const int before = session_.model.EqQIndex[U(k)];
  session_.model.EqQIndex[U(k)] = std::clamp(index, 0, kMaxQIndex);
  Note(HistoryField::EqQ, k, before, session_.model.EqQIndex[U(k)]);
  return Changed(ModelChange::EqBand, k, EqBandSlot(k));
}

VerbResult DeviceBackend::SetEqQValue(int k, double q) {
  if (!IsBand(k) || std::isnan(q)) return VerbResult::Refused;
  return SetEqQ(k, NearestClamped(QTable, q, kQRange.low, kQRange.high));
}

VerbResult DeviceBackend::SetEqGain(int k, int index) {
  if (!IsBand(k)) return VerbResult::Refused;
  // The before value, the write and the after value all go through GainInEffect, so they refer to
  // the gain of the band's current type.
  const int before = GainInEffect(session_.model, k);
  GainInEffect(session_.model, k) = std::clamp(index, 0, kMaxEqGainIndex);
  Note(HistoryField::EqGain, k, before, GainInEffect(session_.model, k));
  return Changed(ModelChange::EqBand, k, EqBandSlot(k));
}

VerbResult DeviceBackend::SetEqGainDb(int k, double db) {
  if (!IsBand(k) || std::isnan(db)) return VerbResult::Refused;
  return SetEqGain(k, NearestClamped(EqGainTable, db, kEqGainRangeDb.low, kEqGainRangeDb.high));
}

// Unlike StepOutGain, a step that would leave the range is refused outright, not clamped. At
// kMaxFreqIndex - 2, delta +5 is refused rather than set to kMaxFreqIndex. A delta of 0 passes and
// sets, and queues, the same value.
VerbResult DeviceBackend::StepEq(int k, EqField field, int delta) {
  if (!IsBand(k)) return VerbResult::Refused;
  ParameterModel& m = session_.model;
  switch (field) {
    case EqField::Freq:
      if (m.EqFreqIndex[U(k)] + delta < 0 || m.EqFreqIndex[U(k)] + delta > kMaxFreqIndex) break;
      return SetEqFreq(k, m.EqFreqIndex[U(k)] + delta);
    case EqField::Q:
      if (m.EqQIndex[U(k)] + delta < 0 || m.EqQIndex[U(k)] + delta > kMaxQIndex) break;
      return SetEqQ(k, m.EqQIndex[U(k)] + delta);
    case EqField::Gain:
      if (GainInEffect(m, k) + delta < 0 || GainInEffect(m, k) + delta > kMaxEqGainIndex) break;
      return SetEqGain(k, GainInEffect(m, k) + delta);
  }
  return VerbResult::Refused;
}

VerbResult DeviceBackend::SetEqType(int k, int type) {
  // Changing the type decides which stored gain is in effect from now on; neither gain value is
  // touched.
  if (!IsBand(k) || type < 0 || type > kMaxEqType) return VerbResult::Refused;
  Note(HistoryField::EqType, k, session_.model.EqType[U(k)], type);
  session_.model.EqType[U(k)] = type;
  return Changed(ModelChange::EqBand, k, EqBandSlot(k));
}

// The frequency and the gain are set together as one history change holding both values, so undo
// sees them as a single edit.
VerbResult DeviceBackend::SetEqPoint(int k, int freqIndex, int gainIndex) {
  if (!IsBand(k)) return VerbResult::Refused;
  ParameterModel& m = session_.model;
  const std::array<int, 2> before{m.EqFreqIndex[U(k)], GainInEffect(m, k)};
  m.EqFreqIndex[U(k)] = std::clamp(freqIndex, 0, kMaxFreqIndex);
  GainInEffect(m, k) = std::clamp(gainIndex, 0, kMaxEqGainIndex);
  Note(HistoryField::EqPoint, k, before, {m.EqFreqIndex[U(k)], GainInEffect(m, k)});
  return Changed(ModelChange::EqBand, k, EqBandSlot(k));
}

VerbResult DeviceBackend::FlattenEq(int c) {
  // Flattening() is assumed to be the EqFlatten operation. Begin only starts it; the band writes
  // happen in FlattenBands when the operation runs.
  return static_cast<EqFlatten&>(Flattening()).Begin(c);
}

void DeviceBackend::FlattenBands(int c) {
  // The six bands are one step of the history.
  history_.BeginGesture();
  for (int b = 0; b < kBandsPerChannel; ++b) {
    const int k = kBandsPerChannel * c + b;
    // Channel 1 gives bands kBandsPerChannel through 2 * kBandsPerChannel - 1. Each band queues
    // its own frame through Changed, and those results are ignored.
    Note(HistoryField::EqGain, k, GainInEffect(session_.model, k), kFlatEqGainIndex);
    GainInEffect(session_.model, k) = kFlatEqGainIndex;
    Changed(ModelChange::EqBand, k, EqBandSlot(k));
  }
  // Closing the gesture drops bands already at the flat index. If every band was already flat, no
  // step remains at all.
  EndGesture();
}

VerbResult DeviceBackend::SetCrossoverFreq(int c, Filter filter, int index) {
  if (!IsChannel(c)) return VerbResult::Refused;
  // The filter argument picks the high-pass or the low-pass arrays; both filters share the
  // channel's crossover frame.
  auto& field = filter == Filter::HighPass ? session_.model.HpfFreqIndex : session_.model.LpfFreqIndex;
  const int before = field[U(c)];
  field[U(c)] = std::clamp(index, 0, kMaxFreqIndex);
  Note(filter == Filter::HighPass ? HistoryField::HpfFreq : HistoryField::LpfFreq, c, before, field[U(c)]);
  return Changed(ModelChange::Crossover, c, CrossoverSlot(c));
}

VerbResult DeviceBackend::SetCrossoverFreqHz(int c, Filter filter, double hz) {
  if (!IsChannel(c) || std::isnan(hz)) return VerbResult::Refused;
  return SetCrossoverFreq(c, filter, NearestClamped(FreqTable, hz, kFreqRangeHz.low, kFreqRangeHz.high));
}

VerbResult DeviceBackend::StepCrossoverFreq(int c, Filter filter, int delta) {
  if (!IsChannel(c)) return VerbResult::Refused;
  const auto& field = filter == Filter::HighPass ? session_.model.HpfFreqIndex : session_.model.LpfFreqIndex;
  const int next = field[U(c)] + delta;
  // Refused, not clamped, when the step would leave 0..kMaxFreqIndex.
  if (next < 0 || next > kMaxFreqIndex) return VerbResult::Refused;
  return SetCrossoverFreq(c, filter, next);
}

VerbResult DeviceBackend::SetCrossoverType(int c, Filter filter, int type) {
  if (!IsChannel(c) || type < 0 || type > kMaxFilterType) return VerbResult::Refused;
  auto& field = filter == Filter::HighPass ? session_.model.HpfType : session_.model.LpfType;
  Note(filter == Filter::HighPass ? HistoryField::HpfType : HistoryField::LpfType, c, field[U(c)], type);
  field[U(c)] = type;
  return Changed(ModelChange::Crossover, c, CrossoverSlot(c));
}

// --- Device settings ----------------------------------------------------------------------------------------------

VerbResult DeviceBackend::SetBtlMode(int mode) {
  // The mode is range-checked and refused outside 0..kMaxBtlMode; it is noted under kMain and sent
  // in the main settings frame.
  if (mode < 0 || mode > kMaxBtlMode) return VerbResult::Refused;
  Note(HistoryField::BtlMode, kMain, session_.model.BtlMode, mode);
  session_.model.BtlMode = mode;
  return Changed(ModelChange::Btl, kMain, kMainSettingsSlot);
}

VerbResult DeviceBackend::SetRecoup(bool on) {
  Note(HistoryField::Recoup, kMain, session_.model.Recoup, on ? 1 : 0);
  session_.model.Recoup = on ? 1 : 0;
  return Changed(ModelChange::Main, kMain, kMainSettingsSlot);
}

VerbResult DeviceBackend::SetTempThreshold(int index) {
  // The index must name an entry of TemperatureTable.
  if (index < 0 || index >= static_cast<int>(TemperatureTable.size())) return VerbResult::Refused;
  Note(HistoryField::TempThreshold, 0, session_.model.TempThreshold, index);
  session_.model.TempThreshold = index;
  // The settings write also carries the ID the unit is to take: sent to every unit at once it would give them all
  // one ID, and over USB before the unit has named its ID it could renumber the unit.
  VerbResult result = VerbResult::Stored;
  // The model and the history are already changed in every branch. Only the sending depends on the
  // branch: broadcast is tested before the USB check, and a whole device-settings write is queued
  // instead of a slot.
  if (session_.DeviceIndex == kBroadcastIndex)
    result = VerbResult::InBroadcast;
  else if (UsbInUse() && !usbIdKnown_)
    result = VerbResult::NotReady;
  else if (session_.LinkOpen) {
    QueueDeviceSettings(session_);
    result = VerbResult::Queued;
  }
  emit ModelChanged({ModelChange::Device, 0});
  return result;
}

VerbResult DeviceBackend::RequestDeviceSettings() {
  // Only asks the unit; nothing in the model changes and no signal is emitted.
  if (!session_.LinkOpen) return VerbResult::NoLink;
  QueueCommand(kQueryDeviceSettingsSlot);
  return VerbResult::Queued;
}

// --- Addressing -----------------------------------------------------------------------------------------------------

VerbResult DeviceBackend::SelectDevice(int index) {
  // The unit of an open link stays the one addressed until the link is closed.
  if (session_.LinkOpen) return VerbResult::LinkUp;
  // kBroadcastIndex itself is reserved for broadcast, so the valid units are 0..kBroadcastIndex -
  // 1.
  if (index < 0 || index >= kBroadcastIndex) return VerbResult::Refused;
  // In broadcast mode every unit stays addressed; the unit chosen is the one addressed when it is switched off.
  if (!broadcastOn_) session_.DeviceIndex = static_cast<std::uint8_t>(index);
  // The ID is one-based, so index 0 gives ID 1. It is set even in broadcast mode, so switching
  // broadcast off later returns to this unit.
  session_.model.NewDeviceId = index + 1;
  emit ModelChanged({ModelChange::Address, index});
  return VerbResult::Stored;
}

VerbResult DeviceBackend::SetBroadcast(bool on) {
  if (session_.LinkOpen) return VerbResult::LinkUp;
  // Broadcast is refused while USB is in use.
  if (UsbInUse()) return VerbResult::UsbLink;
  broadcastOn_ = on;
  // Switching off addresses the unit last chosen. SelectDevice(3) during broadcast sets
  // NewDeviceId to 4, and turning broadcast off then sets DeviceIndex to 3.
  session_.DeviceIndex = on ? kBroadcastIndex : static_cast<std::uint8_t>(session_.model.NewDeviceId - 1);
  emit ModelChanged({ModelChange::Address, session_.DeviceIndex});
  return VerbResult::Stored;
}

VerbResult DeviceBackend::SelectPort(int entry) {
  // Returns Stored whatever the selection does.
  ports_.Select(entry);
  return VerbResult::Stored;
}

VerbResult DeviceBackend::ChooseMenuPort(int k) {
  // k is a one-based menu entry and must fit both the number list and the count; k = 1 reads
  // PortNumbers()[0].
  if (k < 1 || static_cast<std::size_t>(k) > ports_.PortNumbers().size() || k > ports_.Count())
    return VerbResult::Refused;
  const int n = ports_.PortNumbers()[static_cast<std::size_t>(k - 1)];
  // The port already chosen, or an entry without a port number: nothing changes.
  if (n == ports_.PortNumber || n == kPortNotFound) return VerbResult::Refused;
  ports_.PortNumber = n;
  return VerbResult::Stored;
}

// The callable that lists the ports is moved into the port list, replacing any earlier one.
void DeviceBackend::SetPortSource(std::function<QStringList()> source) { ports_.source = std::move(source); }

void DeviceBackend::SetPortPresence(std::function<bool(const QString& path)> present) {
  // The presence check for a port path is kept by the port list alongside the source.
  ports_.present = std::move(present);
}

}  // namespace k7310
