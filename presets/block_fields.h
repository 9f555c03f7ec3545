// The fields in which two group blocks differ, by name and value, so that a read-back names what the unit did not
// take instead of showing hex. (Stand-in until the field table lands: differences are named by block record.)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace k7310 {

struct FieldDifference {
  std::string field;
  std::string sent;
  std::string held;
};
// Compares the payloads (block bytes 10..329) of two block texts; the header, checksum and end byte are not compared.
std::vector<FieldDifference> CompareBlocks(std::string_view sentBlock, std::string_view heldBlock);
// "record 3: sent 0A0B..., unit holds 0000..."
std::string DescribeDifference(const FieldDifference& d);

}  // namespace k7310
