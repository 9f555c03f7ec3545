// Group names between the wire and whoever shows them, in the code page of each edition; and every edition's texts
// in its code page.
#include "presets/backend/group_name_text.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "texts/editions.h"

namespace k7310 {
namespace {

using Raw = std::vector<std::uint8_t>;

Raw Of(std::initializer_list<int> bytes) {
  Raw r;
  for (const int b : bytes) r.push_back(static_cast<std::uint8_t>(b));
  return r;
}

Raw Ascii(const QString& text) {
  const QByteArray b = text.toLatin1();
  return Raw(b.begin(), b.end());
}

std::string Text(const Raw& r) { return std::string(r.begin(), r.end()); }

// The code page of every edition names a converter this Qt has; without it a name would fall back to Latin-1.
TEST(GroupNameText, TheEditionsCodePagesAreKnown) {
  EXPECT_EQ(EnglishTexts().GroupNameCodePage, kDefaultGroupNameCodePage);
  EXPECT_EQ(ChineseTexts().GroupNameCodePage, "GBK");
  for (const UiTexts* t : {&EnglishTexts(), &ChineseTexts()})
    EXPECT_TRUE(IsKnownCodePage(t->GroupNameCodePage)) << t->GroupNameCodePage;
  EXPECT_FALSE(IsKnownCodePage("no-such-page"));
  EXPECT_FALSE(IsKnownCodePage(""));
}

TEST(GroupNameText, DecodesTheEditionsCodePageUpToTheZeroByte) {
  const struct {
    const char* page;
    Raw bytes;
    QString text;
  } cases[] = {
      {"windows-1252", Of({'C', 'a', 'f', 0xE9, ' ', 0x80, 0, 'x'}), QString::fromUtf8("Café €")},
      {"windows-1252", Of({'S', 't', 'a', 'g', 'e', ' ', 0x93, 'L', 0x94}), QString::fromUtf8("Stage “L”")},
      {"windows-1252", Of({0}), QString()},
      {"GBK", Of({0xD6, 0xD0, 0xCE, 0xC4, '1', 0}), QString::fromUtf8("中文1")},
      {"GBK", Of({'A', 0x81}), QStringLiteral("A\uFFFD")},  // a lead byte without its trail byte
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeGroupName(c.bytes, c.page), c.text) << c.page;
  // An unknown code page still shows every byte.
  EXPECT_EQ(DecodeGroupName(Of({'C', 'a', 'f', 0xE9}), "no-such-page"), QString::fromUtf8("Café"));
}

// Bytes without a character (0x81 in windows-1252; a lead byte cut off or followed by a control byte in GBK) show
// as something, and a name left as shown goes back as the same bytes; a name the unit filled to all 20 bytes too.
TEST(GroupNameText, AnUnchangedNameGoesBackByteForByte) {
  const struct {
    const char* page;
    Raw bytes;
  } cases[] = {
      {"windows-1252", Of({'M', 'i', 'x', ' ', 0xE9, 0x80, 0xFF})},
      {"windows-1252", Of({'A', 0x81, 'B', 0x8D, 0x90})},
      {"GBK", Of({0xD6, 0xD0, 0xCE, 0xC4})},
      {"GBK", Of({'A', 0x81})},
      {"GBK", Of({0x81, 0x09, 'B', 0xFF})},
      {"windows-1252", Of({'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', '4', '5', '6', '7', '8',
                           '9', '0'})},
      // Ten GBK characters: 20 bytes, no closing zero.
      {"GBK", Of({0xD6, 0xD0, 0xCE, 0xC4, 0xD6, 0xD0, 0xCE, 0xC4, 0xD6, 0xD0, 0xCE, 0xC4, 0xD6, 0xD0, 0xCE, 0xC4, 0xD6,
                  0xD0, 0xCE, 0xC4})},
  };
  for (const auto& c : cases) {
    const QString shown = DecodeGroupName(c.bytes, c.page);
    EXPECT_FALSE(shown.isEmpty()) << c.page;
    const NameBytes back = EncodeGroupName(shown, c.bytes, c.page);
    EXPECT_EQ(back.refusal, NameRefusal::None) << c.page << " " << shown.toStdString();
    EXPECT_EQ(back.bytes, Text(c.bytes)) << c.page << " " << shown.toStdString();
  }
  // The bytes after the zero byte are not part of the name.
  EXPECT_EQ(EncodeGroupName(QStringLiteral("ab"), Of({'a', 'b', 0, 'c'}), "windows-1252").bytes, "ab");
}

// A changed name is encoded in the code page, whole or not at all: never with a substitute, never cut (so never
// inside a character), at most 19 bytes.
TEST(GroupNameText, AChangedNameIsEncodedWholeOrRefused) {
  const Raw old = Of({'O', 'l', 'd'});
  const QString nineteen = QStringLiteral("ABCDEFGHIJKLMNOPQRS");
  const struct {
    const char* page;
    QString text;
    Raw shownFrom;
    NameRefusal refusal;
    Raw bytes;
  } cases[] = {
      {"windows-1252", QString::fromUtf8("Café €"), old, NameRefusal::None, Of({'C', 'a', 'f', 0xE9, ' ', 0x80})},
      {"windows-1252", QString::fromUtf8("Café"), {}, NameRefusal::None, Of({'C', 'a', 'f', 0xE9})},
      {"GBK", QString::fromUtf8("中文"), old, NameRefusal::None, Of({0xD6, 0xD0, 0xCE, 0xC4})},
      {"windows-1252", nineteen, old, NameRefusal::None, Ascii(nineteen)},
      // A character the code page has no bytes for: a replacement character left from the unit's name, or text
      // that came around the rule.
      {"windows-1252", QString::fromUtf8("A中B"), old, NameRefusal::NoText, {}},
      {"GBK", QStringLiteral("B\uFFFD"), Of({'A', 0x81}), NameRefusal::NoText, {}},
      {"GBK", QString::fromUtf8("😀"), old, NameRefusal::NoText, {}},
      // 20 bytes of a new name; and 18 letters and a GBK character, where a cut to 19 would leave a lone lead byte.
      {"windows-1252", nineteen + QLatin1Char('T'), old, NameRefusal::Length, {}},
      {"GBK", nineteen.left(18) + QString::fromUtf8("中"), old, NameRefusal::Length, {}},
      {"GBK", QString::fromUtf8("中文中文中文中文中文"), old, NameRefusal::Length, {}},
  };
  for (const auto& c : cases) {
    const NameBytes got = EncodeGroupName(c.text, c.shownFrom, c.page);
    EXPECT_EQ(got.refusal, c.refusal) << c.page << " " << c.text.toStdString();
    EXPECT_EQ(got.bytes, Text(c.bytes)) << c.page << " " << c.text.toStdString();
  }
}

// What a user may put into a name: printable ASCII in every code page; in GBK (the Chinese edition's) also what GBK
// writes in two bytes, in windows-1252 (the English edition's) nothing more, although it has bytes for "é" and "€".
TEST(GroupNameText, TheRuleForWhatAUserAdds) {
  const struct {
    const char* page;
    const char* added;  // UTF-8
    bool taken;
  } characters[] = {
      {"windows-1252", " ", true},   {"windows-1252", "~", true},  {"windows-1252", "Bass 1!", true},
      {"windows-1252", "\t", false}, {"windows-1252", "\x7F", false}, {"windows-1252", "é", false},
      {"windows-1252", "€", false},  {"windows-1252", "“", false}, {"windows-1252", "中", false},
      {"GBK", "Bass", true},         {"GBK", "中文", true},         {"GBK", "低音组一", true},
      {"GBK", "é", true},            {"GBK", "Ａ", true},           {"GBK", "，", true},
      {"GBK", "\n", false},          {"GBK", "€", false},           {"GBK", "😀", false},
      {"GBK", "ก", false},           {"GBK", "\uE000", false},      {"GBK", "\uFFFD", false},
      {"UTF-8", "é😀", true},
  };
  for (const auto& c : characters) {
    const QString added = QString::fromUtf8(c.added);
    EXPECT_EQ(CheckNameInput(added, added, c.page), c.taken ? NameRefusal::None : NameRefusal::Character)
        << c.page << " \"" << c.added << '"';
  }
  // The limit counts the bytes of the whole name after the change: 19.
  const struct {
    const char* page;
    QString name;
    NameRefusal refusal;
  } lengths[] = {
      {"windows-1252", QString(19, QLatin1Char('x')), NameRefusal::None},
      {"windows-1252", QString(20, QLatin1Char('x')), NameRefusal::Length},
      {"GBK", QString::fromUtf8("中文中文中文中文中x"), NameRefusal::None},
      {"GBK", QString::fromUtf8("中文中文中文中文中文"), NameRefusal::Length},
      {"GBK", QString(18, QLatin1Char('x')) + QString::fromUtf8("中"), NameRefusal::Length},
  };
  for (const auto& c : lengths)
    EXPECT_EQ(CheckNameInput(c.name.right(1), c.name, c.page), c.refusal) << c.page << " " << c.name.toStdString();
  // Taking text away is always taken, whatever the name holds (a name of the unit's 20 bytes, a character outside
  // the rule that came from the unit).
  EXPECT_EQ(CheckNameInput({}, QString(20, QLatin1Char('x')), "windows-1252"), NameRefusal::None);
  EXPECT_EQ(CheckNameInput({}, QString::fromUtf8("Café"), "windows-1252"), NameRefusal::None);
}

// The Chinese edition's texts are 8-bit text in its code page: every one of them has its GBK bytes, and they read
// back as the same text.
TEST(EditionTexts, EveryChineseTextHasItsGbkBytes) {
  QStringEncoder encode("GBK");
  QStringDecoder decode("GBK");
  ASSERT_TRUE(encode.isValid() && decode.isValid());
  for (const TextEntry& e : TextEntries(ChineseTexts())) {
    const QString text = QString::fromUtf8(*e.value);
    const QByteArray bytes = encode(text);
    EXPECT_FALSE(encode.hasError()) << e.key;
    EXPECT_EQ(decode(bytes), text) << e.key << ": " << *e.value;
    encode.resetState();
    decode.resetState();
  }
}

// Both editions write the degree sign of their temperature texts in that code page (A1 E3), not as a letter of
// another one.
TEST(EditionTexts, TheTemperatureTextsCarryTheGbkDegreeSign) {
  const QByteArray degree("\xA1\xE3");
  for (const UiTexts* t : {&EnglishTexts(), &ChineseTexts()}) {
    std::vector<const std::string*> texts{&t->RzLabel29, &t->TempHighest, &t->TempLowest, &t->TempUnit};
    for (const std::string& item : t->TempThresholds) texts.push_back(&item);
    for (const std::string* text : texts) {
      QStringEncoder encode("GBK");
      const QByteArray bytes = encode(QString::fromUtf8(*text));
      EXPECT_FALSE(encode.hasError()) << *text;
      EXPECT_TRUE(bytes.contains(degree + 'C')) << t->MainCaption << ": " << *text;
    }
  }
}

}  // namespace
}  // namespace k7310
