// Group names between the wire and whoever shows or sends them (the window, k7310ctl, its HTTP API). A name is 8-bit
// text in a code page, up to its first zero byte: the window's edition names its code page
// (Texts().GroupNameCodePage: windows-1252 in the English edition, GBK in the Chinese one); k7310ctl takes one on its
// command line. Qt Core only, so that the command-line tool shares it without the widget kit.
#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <string>

namespace k7310 {

// The code page of a client that names none: the English edition's.
inline constexpr const char* kDefaultGroupNameCodePage = "windows-1252";

// This Qt has a converter for the code page (as QStringDecoder names them: "GBK", "windows-1252", "UTF-8", ...).
bool IsKnownCodePage(const std::string& codePage);

// The text of a name. Bytes the code page has no character for decode to a replacement character, never fail.
QString DecodeGroupName(std::span<const std::uint8_t> bytes, const std::string& codePage);

// The bytes of the name shown as text, decoded from shownFrom: a name the user did not change gives back the bytes it
// came from, byte for byte (bytes without a character too); other text is encoded in the code page, with a substitute
// for a character the code page lacks. Not cut to the wire's length: StoreGroup does that.
std::string EncodeGroupName(const QString& text, std::span<const std::uint8_t> shownFrom, const std::string& codePage);

}  // namespace k7310
