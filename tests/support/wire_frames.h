// Frames as the other end of the line sees them, written out by hand from the wire layout: three sync bytes, the
// device index, the frame type, group, area, record, the payload length (high byte first), the payload, the XOR of
// bytes 3 up to the last payload byte, and AA. Nothing here calls the program's protocol library, so that a test
// that checks the wire against these frames catches a framing or record-layout mistake the program and the
// simulator would share. Hex text is upper case without spaces, as in the simulator's wire log.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "protocol/model.h"

namespace k7310::test::wire {

using Raw = std::vector<int>;

inline std::string Hex(const Raw& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (int b : bytes) {
    out.push_back(digits[(b >> 4) & 15]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Any byte sequence (a frame the program holds) in the same text.
template <typename Bytes>
std::string HexOf(const Bytes& bytes) {
  return Hex(Raw(bytes.begin(), bytes.end()));
}

// A whole frame as bytes.
inline Raw FrameBytes(int device, int type, int group, int area, int record, const Raw& payload = {}) {
  const int length = static_cast<int>(payload.size());
  Raw f{0xA5, 0xA5, 0xA5, device, type, group, area, record, (length >> 8) & 0xFF, length & 0xFF};
  f.insert(f.end(), payload.begin(), payload.end());
  int sum = 0;
  for (std::size_t i = 3; i < f.size(); ++i) sum ^= f[i];
  f.push_back(sum);
  f.push_back(0xAA);
  return f;
}

inline std::string Frame(int device, int type, int group, int area, int record, const Raw& payload = {}) {
  return Hex(FrameBytes(device, type, group, area, record, payload));
}

inline constexpr int kWrite = 0xA1;
inline constexpr int kRead = 0xA2;
inline constexpr int kData = 0x52;
inline constexpr int kAck = 0x51;

// --- Records, field by field --------------------------------------------------------------------------------------
inline Raw Word(int v) { return {v & 0xFF, (v >> 8) & 0xFF}; }  // 16-bit fields go low byte first

inline Raw ChannelRecord(int gain, int on, int delay, int polarity) {
  return {gain, on, delay & 0xFF, (delay >> 8) & 0xFF, polarity, 0, 0, 0};
}
inline Raw CrossoverRecord(int hpf, int hpfType, int lpf, int lpfType) {
  return {hpf, hpfType, 0, 0, lpf, lpfType, 0, 0};
}
inline Raw LimiterRecord(int threshold, int attack, int release) { return {threshold, attack, release, 0, 0, 0, 0, 0}; }
inline Raw EqBandRecord(int freq, int type, int peakGain, int shelfGain, int q) {
  return {freq, type, peakGain & 0xFF, (peakGain >> 8) & 0xFF, shelfGain & 0xFF, (shelfGain >> 8) & 0xFF, q, 0};
}
inline Raw MainRecord(int recoup, int volume, int delay, int polarity, int btl) {
  return {recoup, 0, volume & 0xFF, (volume >> 8) & 0xFF, delay & 0xFF, (delay >> 8) & 0xFF, polarity, btl};
}
inline Raw DeviceSettingsRecord(int lastGroup, int setting1, int setting2, int newId, int threshold) {
  return {lastGroup, setting1, setting2, newId, 0, threshold, 0, 0};
}

// --- The program's writes, from a model --------------------------------------------------------------------------
inline std::string ChannelWrite(const ParameterModel& m, int device, int c) {
  return Frame(device, kWrite, 0, c, 0, ChannelRecord(m.OutGainIndex[c], m.OutOn[c], m.OutDelay[c], m.OutPolarity[c]));
}
inline std::string CrossoverWrite(const ParameterModel& m, int device, int c) {
  const Raw rec = CrossoverRecord(m.HpfFreqIndex[c], m.HpfType[c], m.LpfFreqIndex[c], m.LpfType[c]);
  return c == kMain ? Frame(device, kWrite, 0, 4, 0, rec) : Frame(device, kWrite, 0, c, 1, rec);
}
inline std::string LimiterWrite(const ParameterModel& m, int device, int c) {
  return Frame(device, kWrite, 0, c, 2, LimiterRecord(m.LimThreshold[c], m.LimAttack[c], m.LimRelease[c]));
}
// Flat band 0..23: output bands at Area band/6, Record 3 + band%6; Main bands at Area 5..10, Record 0.
inline std::string EqBandWrite(const ParameterModel& m, int device, int band) {
  const Raw rec = EqBandRecord(m.EqFreqIndex[band], m.EqType[band], m.EqPeakGainIndex[band],
                               m.EqShelfGainIndex[band], m.EqQIndex[band]);
  return band < 18 ? Frame(device, kWrite, 0, band / 6, 3 + band % 6, rec)
                   : Frame(device, kWrite, 0, 5 + band - 18, 0, rec);
}
inline std::string MainWrite(const ParameterModel& m, int device) {
  return Frame(device, kWrite, 0, 3, 0,
               MainRecord(m.Recoup, m.MasterVolume, m.OutDelay[kMain], m.OutPolarity[kMain], m.BtlMode));
}
inline std::string DeviceSettingsWrite(const ParameterModel& m, int device) {
  return Frame(device, kWrite, 0, 0x21, 0,
               DeviceSettingsRecord(m.LastLoadedGroup, m.DeviceSetting1, m.DeviceSetting2, m.NewDeviceId,
                                    m.TempThreshold));
}

// The frame each command slot carries: 1..9 the outputs' settings, crossover and limiter, 10..27 the output bands,
// 28 Main settings, 29 device settings, 30..35 the Main bands, 36 the Main crossover, 37 the settings query.
inline std::string SlotWrite(int slot, const ParameterModel& m, int device) {
  if (slot >= 1 && slot <= 9) {
    const int c = (slot - 1) / 3;
    switch ((slot - 1) % 3) {
      case 0: return ChannelWrite(m, device, c);
      case 1: return CrossoverWrite(m, device, c);
      default: return LimiterWrite(m, device, c);
    }
  }
  if (slot >= 10 && slot <= 27) return EqBandWrite(m, device, slot - 10);
  if (slot == 28) return MainWrite(m, device);
  if (slot == 29) return DeviceSettingsWrite(m, device);
  if (slot >= 30 && slot <= 35) return EqBandWrite(m, device, slot - 12);
  if (slot == 36) return CrossoverWrite(m, device, kMain);
  if (slot == 37) return Frame(device, kRead, 0, 0x21, 0, Raw(8, 0));
  return {};
}

// --- Requests ----------------------------------------------------------------------------------------------------
inline std::string StatusQuery(int device) { return Frame(device, kRead, 0, 0x2B, 0); }
inline std::string ActiveGroupQuery(int device) { return Frame(device, kRead, 0, 0x28, 0); }
inline std::string NamesQuery(int device) { return Frame(device, kRead, 0, 0x26, 0); }

}  // namespace k7310::test::wire
