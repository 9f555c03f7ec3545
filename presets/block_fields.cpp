/*
 * Decodes both block texts into parameter models and compares them field by field. Each field that
 * differs yields a FieldDifference whose values are shown in user units, with both sides formatted
 * by the same function. The formatters turn table indexes into text and print "index N" for an
 * index outside the table, so a damaged block still prints. After the named fields, byte ranges
 * catch whatever no field reads. ListBlockFields walks the same channels and bands with the same
 * formatters to list a single group.
 */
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

// Formats one number. For example, -0.04 with "%+.1f dB" prints "-0.0 dB", and the sign is then
// dropped to give "0.0 dB".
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
  // An index outside the table prints as "index 37" rather than reading past the table's end.
  if (index < 0 || static_cast<std::size_t>(index) >= N) return "index " + std::to_string(index);
  return Printf(format, table[static_cast<std::size_t>(index)]);
}

std::string Db(const std::array<double, kChannelGainCount>& t, int i) { return TableValue(t, i, "%+.1f dB"); }
// "19.7 Hz", "800.0 Hz", "1.00 kHz", "20.00 kHz".
std::string Hz(int i) {
  // Table values of 1000 Hz and above print in kHz with two decimals. An index outside FreqTable
  // falls through to TableValue, which reports it.
  if (i >= 0 && static_cast<std::size_t>(i) < FreqTable.size() && FreqTable[static_cast<std::size_t>(i)] >= 1000)
    return Printf("%.2f kHz", FreqTable[static_cast<std::size_t>(i)] / 1000);
  return TableValue(FreqTable, i, "%.1f Hz");
}
std::string Q(int i) { return TableValue(QTable, i, "%.2f"); }
std::string EqDb(int i) { return TableValue(EqGainTable, i, "%+.1f dB"); }
std::string Number(int v) { return std::to_string(v); }
std::string OnOff(int on) { return on != 0 ? "on" : "muted"; }
std::string Polarity(int inverted) { return inverted != 0 ? "inverted" : "normal"; }
std::string Delay(int steps) { return std::to_string(steps) + " steps"; }
std::string Volume(int position) {
  if (position == 0) return "mute";
  // Position 0 prints as mute. Any other position goes through MasterVolumeTenths divided by 10,
  // so -125 prints "-12.5 dB".
  return Printf("%.1f dB", MasterVolumeTenths(position) / 10.0);
}
// A type outside 0..kMaxEqType prints as "type N".
std::string EqType(int t) { return t >= 0 && t <= kMaxEqType ? kEqTypeNames[t] : "type " + std::to_string(t); }

struct Comparison {
  const ParameterModel& sent;
  const ParameterModel& held;
  std::vector<FieldDifference>& out;

  // A field of `record`: its name is the record's name and its word (`field` overrides that).
  void Check(const std::string& record, const std::string& item, int a, int b,
             const std::function<std::string(int)>& show, const std::string& field = {}, bool lead = false) {
    // Equal values add nothing. A difference carries both shown values, and also record, item and
    // lead for grouping.
    if (a != b)
      out.push_back({field.empty() ? record + " " + item : field, show(a), show(b), record, item, lead});
  }
};

}  // namespace

std::vector<FieldDifference> CompareBlocks(std::string_view sentBlock, std::string_view heldBlock) {
  std::vector<FieldDifference> out;
  ParameterModel sent, held;
  // If either text fails to decode, only the first kBlockTextLength characters are compared as
  // text, giving a single "block" entry. Identical undecodable texts give no difference.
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
    const std::string output = name + " output", hp = name + " high-pass", lp = name + " low-pass";
    // Channels below kOutputCount have a gain, a mute and a limiter; the others carry the master
    // volume instead.
    if (ch < kOutputCount) {
      c.Check(output, "gain", sent.OutGainIndex[i], held.OutGainIndex[i], gain, name + " gain");
      c.Check(output, "mute", sent.OutOn[i], held.OutOn[i], OnOff, name + " mute");
    } else {
      c.Check(output, "volume", sent.MasterVolume, held.MasterVolume, Volume, "Main volume");
    }
    c.Check(output, "polarity", sent.OutPolarity[i], held.OutPolarity[i], Polarity, name + " polarity");
    c.Check(output, "delay", sent.OutDelay[i], held.OutDelay[i], Delay, name + " delay");
    c.Check(hp, "frequency", sent.HpfFreqIndex[i], held.HpfFreqIndex[i], Hz, hp + " frequency", true);
    c.Check(hp, "type", sent.HpfType[i], held.HpfType[i], Number);
    c.Check(lp, "frequency", sent.LpfFreqIndex[i], held.LpfFreqIndex[i], Hz, lp + " frequency", true);
    c.Check(lp, "type", sent.LpfType[i], held.LpfType[i], Number);
    if (ch < kOutputCount) {
      const std::string lim = name + " limiter";
      c.Check(lim, "threshold", sent.LimThreshold[i], held.LimThreshold[i], Number);
      c.Check(lim, "attack", sent.LimAttack[i], held.LimAttack[i], Number);
      c.Check(lim, "release", sent.LimRelease[i], held.LimRelease[i], Number);
    }
    for (int b = 0; b < kBandsPerChannel; ++b) {
      // Bands are stored channel by channel: band b of channel ch is at ch * kBandsPerChannel + b.
      const auto k = static_cast<std::size_t>(ch * kBandsPerChannel + b);
      const std::string number = std::to_string(b + 1);
      const std::string band = name + " band " + number, record = name + " EQ band " + number;
      c.Check(record, "type", sent.EqType[k], held.EqType[k], EqType, band + " type");
      c.Check(record, "frequency", sent.EqFreqIndex[k], held.EqFreqIndex[k], Hz, band + " frequency", true);
      c.Check(record, "Q", sent.EqQIndex[k], held.EqQIndex[k], Q, band + " Q");
      // The gain the band's type reads (the other one travels too, unused).
      const bool shelf = sent.EqType[k] != 0;
      if (shelf)
        c.Check(record, "gain", sent.EqShelfGainIndex[k], held.EqShelfGainIndex[k], EqDb, band + " gain");
      else
        c.Check(record, "gain", sent.EqPeakGainIndex[k], held.EqPeakGainIndex[k], EqDb, band + " gain");
      // The other gain is compared too, labelled unused, so bytes that differ there are still
      // named.
      const std::string unused = shelf ? "peak gain (unused)" : "shelf gain (unused)";
      c.Check(record, unused, shelf ? sent.EqPeakGainIndex[k] : sent.EqShelfGainIndex[k],
              shelf ? held.EqPeakGainIndex[k] : held.EqShelfGainIndex[k], EqDb, band + " " + unused);
    }
  }
  c.Check("Main output", "recoup", sent.Recoup, held.Recoup,
          [](int v) { return std::string(v != 0 ? "on" : "off"); }, "Main recoup");
  c.Check("BTL mode", "", sent.BtlMode, held.BtlMode, Number, "BTL mode", true);

  // Bytes no field reads: the reserved records, always; the rest only when no field tells the difference (bits a
  // field does not read). Compared as they stand, so that nothing that differs goes unnamed.
  const auto raw = [&](std::size_t from, std::size_t to, const char* what) {
    // Scans bytes from..to-1 by their two hex characters and reports one span from the first to
    // the last differing byte, equal bytes between included. For example, bytes 295 and 300
    // differing give "reserved bytes 295..300" with 12 hex characters per side.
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
  // Bytes 10 up to kReservedFirst are scanned only when no named field differs, so bits no field
  // reads are still caught.
  if (out.empty()) raw(10, kReservedFirst, "bytes");
  // The reserved records are always scanned, up to the payload's end at 10 + kBlockPayloadSize.
  raw(kReservedFirst, 10 + kBlockPayloadSize, "reserved bytes");
  return out;
}

std::string DescribeDifference(const FieldDifference& d) {
  return d.field + ": sent " + d.sent + ", unit holds " + d.held;
}

// Uses the same order and formatters as CompareBlocks, one entry per field, with no raw byte
// ranges and without the band's unused gain.
std::vector<BlockField> ListBlockFields(const ParameterModel& m) {
  std::vector<BlockField> out;
  const auto add = [&](const std::string& name, std::string value) { out.push_back({name, std::move(value)}); };
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const auto i = static_cast<std::size_t>(ch);
    const std::string name = kChannelNames[ch];
    if (ch < kOutputCount) {
      add(name + " gain", Db(ChannelGainTable, m.OutGainIndex[i]));
      add(name + " mute", OnOff(m.OutOn[i]));
    } else {
      add("Main volume", Volume(m.MasterVolume));
    }
    add(name + " polarity", Polarity(m.OutPolarity[i]));
    add(name + " delay", Delay(m.OutDelay[i]));
    add(name + " high-pass frequency", Hz(m.HpfFreqIndex[i]));
    add(name + " high-pass type", std::to_string(m.HpfType[i]));
    add(name + " low-pass frequency", Hz(m.LpfFreqIndex[i]));
    add(name + " low-pass type", std::to_string(m.LpfType[i]));
    if (ch < kOutputCount) {
      add(name + " limiter threshold", std::to_string(m.LimThreshold[i]));
      add(name + " limiter attack", std::to_string(m.LimAttack[i]));
      add(name + " limiter release", std::to_string(m.LimRelease[i]));
    }
    for (int b = 0; b < kBandsPerChannel; ++b) {
      const auto k = static_cast<std::size_t>(ch * kBandsPerChannel + b);
      const std::string band = name + " band " + std::to_string(b + 1);
      const int type = m.EqType[k];
      add(band + " type", EqType(type));
      add(band + " frequency", Hz(m.EqFreqIndex[k]));
      add(band + " Q", Q(m.EqQIndex[k]));
      // The gain the band's type reads.
      add(band + " gain", EqDb(type != 0 ? m.EqShelfGainIndex[k] : m.EqPeakGainIndex[k]));
    }
  }
  add("Main recoup", m.Recoup != 0 ? "on" : "off");
  add("BTL mode", std::to_string(m.BtlMode));
  return out;
}

}  // namespace k7310
