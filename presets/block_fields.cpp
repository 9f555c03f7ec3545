#include "presets/block_fields.h"

#include <algorithm>
#include <cctype>

#include "protocol/group_block.h"

namespace k7310 {

std::vector<FieldDifference> CompareBlocks(std::string_view sentBlock, std::string_view heldBlock) {
  std::vector<FieldDifference> out;
  const auto upper = [](std::string_view s) {
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return u;
  };
  const std::string a = upper(sentBlock), b = upper(heldBlock);
  for (int k = 0; k < kBlockRecordCount; ++k) {
    const std::size_t at = 2 * BlockRecordOffset(k);
    const std::string x = at + 16 <= a.size() ? a.substr(at, 16) : std::string();
    const std::string y = at + 16 <= b.size() ? b.substr(at, 16) : std::string();
    if (x != y) out.push_back({"record " + std::to_string(k), x, y});
  }
  return out;
}

std::string DescribeDifference(const FieldDifference& d) {
  return d.field + ": sent " + d.sent + ", unit holds " + d.held;
}

}  // namespace k7310
