// Every field of a group as a user reads it: the names and value texts of the read-back's differences ("High band 3
// gain", "+4.0 dB"), one entry a field, in the order of the channels (High, Mid, Low, Main), for `k7310ctl show`.
#pragma once

#include <string>
#include <vector>

#include "protocol/model.h"

namespace k7310 {

struct BlockField {
  std::string field;  // "High gain", "Mid band 2 frequency", "Main volume"
  std::string value;  // "-3.0 dB", "1000.0 Hz", "mute"
  bool operator==(const BlockField&) const = default;
};

std::vector<BlockField> ListBlockFields(const ParameterModel& m);

}  // namespace k7310
