/*
 * Turns a ParameterModel into a flat list of name and value pairs, one per field. It walks the
 * channels in table order: for each it lists the gain or volume, polarity, delay, filters, limiter
 * and EQ bands, and after all channels it lists the two group-wide settings. Index fields are
 * looked up in the protocol's value tables and printed with a fixed format. An index outside its
 * table prints as "index N" rather than failing, so an unexpected model still lists. The helpers
 * only format; ListBlockFields alone decides the order.
 */
#include "presets/block_listing.h"

#include <cstdio>

#include "protocol/quantities.h"
#include "protocol/value_tables.h"

namespace k7310 {
namespace {

// The value texts of the read-back's differences (presets/block_fields.cpp), the same words and precision.
const char* const kChannelNames[kChannelCount] = {"High", "Mid", "Low", "Main"};
const char* const kEqTypeNames[] = {"PEQ", "low shelf", "high shelf"};

// Formats one double into a 64-byte buffer, which snprintf truncates if needed, then drops the
// sign of a zero that prints as "+0.0 " or "-0.0 ". So "%+.1f dB" on 0 or on -0.04 gives "0.0 dB"
// rather than "+0.0 dB" or "-0.0 dB".
std::string Printf(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  std::string text = buffer;
  if (text.rfind("+0.0 ", 0) == 0 || text.rfind("-0.0 ", 0) == 0) text.erase(0, 1);
  return text;
}

template <std::size_t N>
std::string TableValue(const std::array<double, N>& table, int index, const char* format) {
  // A negative or too-large index yields its own text, e.g. "index 99", instead of reading the
  // table.
  if (index < 0 || static_cast<std::size_t>(index) >= N) return "index " + std::to_string(index);
  return Printf(format, table[static_cast<std::size_t>(index)]);
}

std::string Hz(int i) { return TableValue(FreqTable, i, "%.1f Hz"); }
std::string Volume(int position) {
  // Position 0 is mute. Other positions go through MasterVolumeTenths and are divided by ten
  // before printing in dB, so a result of -125 prints as "-12.5 dB".
  if (position == 0) return "mute";
  return Printf("%.1f dB", MasterVolumeTenths(position) / 10.0);
}

}  // namespace

std::vector<BlockField> ListBlockFields(const ParameterModel& m) {
  std::vector<BlockField> out;
  const auto add = [&](const std::string& name, std::string value) { out.push_back({name, std::move(value)}); };
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const auto i = static_cast<std::size_t>(ch);
    const std::string name = kChannelNames[ch];
    // Channels at or past kOutputCount list the single master volume in place of a gain and a mute
    // of their own.
    if (ch < kOutputCount) {
      add(name + " gain", TableValue(ChannelGainTable, m.OutGainIndex[i], "%+.1f dB"));
      add(name + " mute", m.OutOn[i] != 0 ? "on" : "muted");
    } else {
      add("Main volume", Volume(m.MasterVolume));
    }
    add(name + " polarity", m.OutPolarity[i] != 0 ? "inverted" : "normal");
    add(name + " delay", std::to_string(m.OutDelay[i]) + " steps");
    add(name + " high-pass frequency", Hz(m.HpfFreqIndex[i]));
    add(name + " high-pass type", std::to_string(m.HpfType[i]));
    add(name + " low-pass frequency", Hz(m.LpfFreqIndex[i]));
    add(name + " low-pass type", std::to_string(m.LpfType[i]));
    // Limiter fields are listed only for output channels, as raw numbers without units.
    if (ch < kOutputCount) {
      add(name + " limiter threshold", std::to_string(m.LimThreshold[i]));
      add(name + " limiter attack", std::to_string(m.LimAttack[i]));
      add(name + " limiter release", std::to_string(m.LimRelease[i]));
    }
    for (int b = 0; b < kBandsPerChannel; ++b) {
      // EQ arrays are flat, with kBandsPerChannel entries per channel, so band b of channel ch
      // sits at ch * kBandsPerChannel + b.
      const auto k = static_cast<std::size_t>(ch * kBandsPerChannel + b);
      const std::string band = name + " band " + std::to_string(b + 1);
      const int type = m.EqType[k];
      // A type outside 0..kMaxEqType prints as "type N" instead of a name.
      add(band + " type", type >= 0 && type <= kMaxEqType ? kEqTypeNames[type] : "type " + std::to_string(type));
      add(band + " frequency", Hz(m.EqFreqIndex[k]));
      add(band + " Q", TableValue(QTable, m.EqQIndex[k], "%.2f"));
      // The gain the band's type reads.
      add(band + " gain", TableValue(EqGainTable, type != 0 ? m.EqShelfGainIndex[k] : m.EqPeakGainIndex[k],
                                     "%+.1f dB"));
    }
  }
  // Recoup and BTL mode belong to the whole group and are listed once, after all channels.
  add("Main recoup", m.Recoup != 0 ? "on" : "off");
  add("BTL mode", std::to_string(m.BtlMode));
  return out;
}

}  // namespace k7310
