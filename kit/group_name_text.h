// Group names between the wire and the window. A name is 8-bit text in the edition's code page
// (Texts().GroupNameCodePage: windows-1252 in the English edition, GBK in the Chinese one), up to its first zero byte.
// Every place that shows a name or sends one goes through this pair.
#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <string>

namespace k7310 {

// The text of a name. Bytes the code page has no character for decode to a replacement character, never fail.
QString DecodeGroupName(std::span<const std::uint8_t> bytes);
QString DecodeGroupName(std::span<const std::uint8_t> bytes, const std::string& codePage);

// The bytes of the name the window shows as text, decoded from shownFrom: a name the user did not change gives back
// the bytes it came from, byte for byte (bytes without a character too); other text is encoded in the code page, with
// a substitute for a character the code page lacks. Not cut to the wire's length: StoreGroup does that.
std::string EncodeGroupName(const QString& text, std::span<const std::uint8_t> shownFrom = {});
std::string EncodeGroupName(const QString& text, std::span<const std::uint8_t> shownFrom, const std::string& codePage);

}  // namespace k7310
