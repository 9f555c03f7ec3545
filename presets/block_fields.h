// What two group blocks hold differently, by field name and value as a user reads them ("High band 3 gain: sent
// +4.0 dB, unit holds 0.0 dB"), for the read-back after an upload. Bytes that no field covers (reserved records,
// bits a field does not read) are named by their byte range.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/model.h"

namespace k7310 {

struct FieldDifference {
  FieldDifference() = default;
  FieldDifference(std::string f, std::string s, std::string h, std::string r = {}, std::string i = {}, bool l = false)
      : field(std::move(f)),
        sent(std::move(s)),
        held(std::move(h)),
        record(std::move(r)),
        item(std::move(i)),
        lead(l) {}

  std::string field;  // "High gain", "Mid band 2 frequency", "Main volume", "reserved bytes 290..329"
  std::string sent;
  std::string held;
  // The record the field belongs to as a comparison groups it ("High EQ band 2", "Mid output", "Low limiter") and
  // the field's word within it ("frequency", "gain"); empty for bytes no field reads. The record's leading field
  // (a band's frequency) goes without its word on a comparison's line.
  std::string record;
  std::string item;
  bool lead = false;

  bool operator==(const FieldDifference&) const = default;
};

// Both texts must be block texts (664 hexadecimal characters; only the 320 payload bytes are compared: the header,
// the checksum and the end byte differ between an upload and its read-back by nature). Empty when they hold the same.
std::vector<FieldDifference> CompareBlocks(std::string_view sentBlock, std::string_view heldBlock);

// "High band 3 gain: sent +4.0 dB, unit holds 0.0 dB".
std::string DescribeDifference(const FieldDifference& d);

// Every field of a group as a user reads it, with the names and value texts above ("High band 3 gain", "+4.0 dB"),
// one entry a field, in the order of the channels (High, Mid, Low, Main), for `k7310ctl show`.
struct BlockField {
  std::string field;  // "High gain", "Mid band 2 frequency", "Main volume"
  std::string value;  // "-3.0 dB", "1.00 kHz", "mute"
  bool operator==(const BlockField&) const = default;
};

std::vector<BlockField> ListBlockFields(const ParameterModel& m);

}  // namespace k7310
