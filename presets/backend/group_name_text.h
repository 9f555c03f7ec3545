// Group names between the wire and whoever shows or sends them (the window, k7310ctl, its HTTP API). A name is 8-bit
// text in a code page, up to its first zero byte: the window's edition names its code page
// (Texts().GroupNameCodePage: windows-1252 in the English edition, GBK in the Chinese one); k7310ctl takes one on its
// command line. Qt Core only, so that the command-line tool shares it without the widget kit.
//
// What a user may put into a name is one rule for every way text comes in (keys, paste, drop, an input method, the
// command line): printable ASCII (space to "~"), and where the code page writes a character in more than one byte
// (GBK: the Chinese edition's, whose names the unit shows) those characters too; an 8-bit code page (windows-1252)
// adds nothing. A name the user gives holds at most 19 bytes in the code page, so a zero byte ends it on the wire; a
// name taken over from the unit may fill all 20 and goes back as it came.
#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <string>

namespace k7310 {

// The code page of a client that names none: the English edition's.
inline constexpr const char* kDefaultGroupNameCodePage = "windows-1252";

// The most bytes of a name the user gives; one of the 20 of the name field stays for the closing zero.
inline constexpr int kTypedGroupNameBytes = 19;

// Why text cannot go into a name.
enum class NameRefusal {
  None,
  Character,  // a character outside the rule
  Length,     // more than kTypedGroupNameBytes bytes
  NoText,     // a changed name still holds a character the code page has no bytes for (a byte of the unit's name
              // that showed as a replacement character)
};

// This Qt has a converter for the code page (as QStringDecoder names them: "GBK", "windows-1252", "UTF-8", ...).
bool IsKnownCodePage(const std::string& codePage);

// The text of a name. Bytes the code page has no character for decode to a replacement character, never fail.
QString DecodeGroupName(std::span<const std::uint8_t> bytes, const std::string& codePage);

// The rule for one character (a code point) a user puts into a name.
bool NameTakes(char32_t ch, const std::string& codePage);

// A change of a name by the user: the text it adds, and the whole name after it. Adding nothing (a deletion) is
// always taken; otherwise every added character keeps the rule and the name holds at most kTypedGroupNameBytes.
NameRefusal CheckNameInput(QStringView added, const QString& name, const std::string& codePage);

// The bytes a store sends for the name shown as text, decoded from shownFrom: a name the user did not change gives
// back the bytes it came from, byte for byte (bytes without a character and a full 20-byte field too); other text is
// encoded in the code page, and is refused when the code page lacks one of its characters or it takes more than
// kTypedGroupNameBytes bytes. Never cut: a name that does not fit is refused whole.
struct NameBytes {
  std::string bytes;
  NameRefusal refusal = NameRefusal::None;
};
NameBytes EncodeGroupName(const QString& text, std::span<const std::uint8_t> shownFrom, const std::string& codePage);

}  // namespace k7310
