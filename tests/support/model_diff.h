// Every field of two parameter models compared by name: the fields that differ, as "Name[i] a -> b" lines (empty
// when the models are the same). A refused change must leave all of them as they were, not just the one it aimed at.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "protocol/model.h"

namespace k7310::test {

inline std::string ModelDiff(const ParameterModel& a, const ParameterModel& b) {
  std::string out;
  auto one = [&](const char* name, int x, int y, int index) {
    if (x == y) return;
    out += name;
    if (index >= 0) out += "[" + std::to_string(index) + "]";
    out += " " + std::to_string(x) + " -> " + std::to_string(y) + "\n";
  };
  auto all = [&](const char* name, const auto& x, const auto& y) {
    for (std::size_t i = 0; i < x.size(); ++i) one(name, x[i], y[i], static_cast<int>(i));
  };
  all("OutGainIndex", a.OutGainIndex, b.OutGainIndex);
  all("OutOn", a.OutOn, b.OutOn);
  all("OutDelay", a.OutDelay, b.OutDelay);
  all("OutPolarity", a.OutPolarity, b.OutPolarity);
  all("HpfFreqIndex", a.HpfFreqIndex, b.HpfFreqIndex);
  all("HpfType", a.HpfType, b.HpfType);
  all("LpfFreqIndex", a.LpfFreqIndex, b.LpfFreqIndex);
  all("LpfType", a.LpfType, b.LpfType);
  all("LimThreshold", a.LimThreshold, b.LimThreshold);
  all("LimAttack", a.LimAttack, b.LimAttack);
  all("LimRelease", a.LimRelease, b.LimRelease);
  all("EqFreqIndex", a.EqFreqIndex, b.EqFreqIndex);
  all("EqType", a.EqType, b.EqType);
  all("EqPeakGainIndex", a.EqPeakGainIndex, b.EqPeakGainIndex);
  all("EqShelfGainIndex", a.EqShelfGainIndex, b.EqShelfGainIndex);
  all("EqQIndex", a.EqQIndex, b.EqQIndex);
  one("Recoup", a.Recoup, b.Recoup, -1);
  one("MasterVolume", a.MasterVolume, b.MasterVolume, -1);
  one("BtlMode", a.BtlMode, b.BtlMode, -1);
  one("LastLoadedGroup", a.LastLoadedGroup, b.LastLoadedGroup, -1);
  one("DeviceSetting1", a.DeviceSetting1, b.DeviceSetting1, -1);
  one("DeviceSetting2", a.DeviceSetting2, b.DeviceSetting2, -1);
  one("NewDeviceId", a.NewDeviceId, b.NewDeviceId, -1);
  one("TempThreshold", a.TempThreshold, b.TempThreshold, -1);
  return out;
}

}  // namespace k7310::test
