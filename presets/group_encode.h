// The inverse of DecodeBlock: a model's values written into a group block. Only the bytes a field of the model reads
// change, and only where the model holds another value than the block gives: reserved records, bits no field reads,
// the header and the end byte stay as the block had them, and a value the decode clamped stays as it stood unless
// it was changed. The checksum (byte 330) is recomputed, so the block stays whole.
#pragma once

#include <string>
#include <string_view>

#include "protocol/model.h"

namespace k7310 {

// The block `original` (664 hexadecimal digits) with the values of `m`, upper case. Empty when `original` is no block
// text.
std::string EncodeBlock(std::string_view original, const ParameterModel& m);

}  // namespace k7310
