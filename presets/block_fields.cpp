#include "presets/block_fields.h"

#include <cstdio>
#include <functional>

#include "protocol/group_block.h"
#include "protocol/model.h"
#include "protocol/value_tables.h"
#include "protocol/quantities.h"

namespace k7310 {
namespace {

const char* const kChannelNames[kChannelCount] = {"High", "Mid", "Low", "Main"};
const char* const kEqTypeNames[] = {"PEQ", "low shelf", "high shelf"};
// Block bytes 290..329: records no parameter uses, uploaded as they stand.
constexpr std::size_t kReservedFirst = 290;

std::string Printf(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  std::string text = buffer;
  // Zero has no sign.
  if (text.rfind("+0.0 ", 0) == 0 || text.rfind("-0.0 ", 0) == 0) text.erase(0, 1);
  return text;
}

template <std::size_t N>
std::string TableValue(const std::array<double, N>& table, int index, const char* format) {
  if (index < 0 || static_cast<std::size_t>(index) >= N) return "index " + std::to_string(index);
  return Printf(format, table[static_cast<std::size_t>(index)]);
}

std::string Db(const std::array<double, kChannelGainCount>& t, int i) { return TableValue(t, i, "%+.1f dB"); }
std::string Hz(int i) { return TableValue(FreqTable, i, "%.1f Hz"); }
std::string Q(int i) { return TableValue(QTable, i, "%.2f"); }
std::string EqDb(int i) { return TableValue(EqGainTable, i, "%+.1f dB"); }
std::string Number(int v) { return std::to_string(v); }
std::string OnOff(int on) { return on != 0 ? "on" : "muted"; }
std::string Polarity(int inverted) { return inverted != 0 ? "inverted" : "normal"; }
std::string Delay(int steps) { return std::to_string(steps) + " steps"; }
std::string Volume(int position) {
  if (position == 0) return "mute";
  return Printf("%.1f dB", MasterVolumeTenths(position) / 10.0);
}
std::string EqType(int t) { return t >= 0 && t <= kMaxEqType ? kEqTypeNames[t] : "type " + std::to_string(t); }

struct Comparison {
  const ParameterModel& sent;
  const ParameterModel& held;
  std::vector<FieldDifference>& out;

  void Check(const std::string& name, int a, int b, const std::function<std::string(int)>& show) {
    if (a != b) out.push_back({name, show(a), show(b)});
  }
};

}  // namespace

std::vector<FieldDifference> CompareBlocks(std::string_view sentBlock, std::string_view heldBlock) {
  std::vector<FieldDifference> out;
  ParameterModel sent, held;
  if (!DecodeBlock(sentBlock, sent) || !DecodeBlock(heldBlock, held)) {
    if (sentBlock.substr(0, kBlockTextLength) != heldBlock.substr(0, kBlockTextLength))
      out.push_back({"block", "a group block", "no group block"});
    return out;
  }
  Comparison c{sent, held, out};
  const auto gain = [](int i) { return Db(ChannelGainTable, i); };
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const auto i = static_cast<std::size_t>(ch);
    const std::string name = kChannelNames[ch];
    if (ch < kOutputCount) {
      c.Check(name + " gain", sent.OutGainIndex[i], held.OutGainIndex[i], gain);
      c.Check(name + " mute", sent.OutOn[i], held.OutOn[i], OnOff);
    } else {
      c.Check("Main volume", sent.MasterVolume, held.MasterVolume, Volume);
    }
    c.Check(name + " polarity", sent.OutPolarity[i], held.OutPolarity[i], Polarity);
    c.Check(name + " delay", sent.OutDelay[i], held.OutDelay[i], Delay);
    c.Check(name + " high-pass frequency", sent.HpfFreqIndex[i], held.HpfFreqIndex[i], Hz);
    c.Check(name + " high-pass type", sent.HpfType[i], held.HpfType[i], Number);
    c.Check(name + " low-pass frequency", sent.LpfFreqIndex[i], held.LpfFreqIndex[i], Hz);
    c.Check(name + " low-pass type", sent.LpfType[i], held.LpfType[i], Number);
    if (ch < kOutputCount) {
      c.Check(name + " limiter threshold", sent.LimThreshold[i], held.LimThreshold[i], Number);
      c.Check(name + " limiter attack", sent.LimAttack[i], held.LimAttack[i], Number);
      c.Check(name + " limiter release", sent.LimRelease[i], held.LimRelease[i], Number);
    }
    for (int b = 0; b < kBandsPerChannel; ++b) {
      const auto k = static_cast<std::size_t>(ch * kBandsPerChannel + b);
      const std::string band = name + " band " + std::to_string(b + 1);
      c.Check(band + " type", sent.EqType[k], held.EqType[k], EqType);
      c.Check(band + " frequency", sent.EqFreqIndex[k], held.EqFreqIndex[k], Hz);
      c.Check(band + " Q", sent.EqQIndex[k], held.EqQIndex[k], Q);
      // The gain the band's type reads (the other one travels too, unused).
      const bool shelf = sent.EqType[k] != 0;
      if (shelf)
        c.Check(band + " gain", sent.EqShelfGainIndex[k], held.EqShelfGainIndex[k], EqDb);
      else
        c.Check(band + " gain", sent.EqPeakGainIndex[k], held.EqPeakGainIndex[k], EqDb);
      c.Check(band + (shelf ? " peak gain (unused)" : " shelf gain (unused)"),
              shelf ? sent.EqPeakGainIndex[k] : sent.EqShelfGainIndex[k],
              shelf ? held.EqPeakGainIndex[k] : held.EqShelfGainIndex[k], EqDb);
    }
  }
  c.Check("Main recoup", sent.Recoup, held.Recoup, [](int v) { return std::string(v != 0 ? "on" : "off"); });
  c.Check("BTL mode", sent.BtlMode, held.BtlMode, Number);

  // Bytes no field reads: the reserved records, always; the rest only when no field tells the difference (bits a
  // field does not read). Compared as they stand, so that nothing that differs goes unnamed.
  const auto raw = [&](std::size_t from, std::size_t to, const char* what) {
    std::size_t first = 0, last = 0;
    bool any = false;
    for (std::size_t n = from; n < to; ++n) {
      if (sentBlock.substr(2 * n, 2) == heldBlock.substr(2 * n, 2)) continue;
      if (!any) first = n;
      last = n;
      any = true;
    }
    if (!any) return;
    const std::size_t length = 2 * (last - first + 1);
    out.push_back({std::string(what) + " " + std::to_string(first) + ".." + std::to_string(last),
                   std::string(sentBlock.substr(2 * first, length)), std::string(heldBlock.substr(2 * first, length))});
  };
  if (out.empty()) raw(10, kReservedFirst, "bytes");
  raw(kReservedFirst, 10 + kBlockPayloadSize, "reserved bytes");
  return out;
}

std::string DescribeDifference(const FieldDifference& d) {
  return d.field + ": sent " + d.sent + ", unit holds " + d.held;
}

}  // namespace k7310
