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
// as something, and a name left as shown goes back as the same bytes.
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
  };
  for (const auto& c : cases) {
    const QString shown = DecodeGroupName(c.bytes, c.page);
    EXPECT_FALSE(shown.isEmpty()) << c.page;
    EXPECT_EQ(EncodeGroupName(shown, c.bytes, c.page), Text(c.bytes)) << c.page << " " << shown.toStdString();
  }
  // The bytes after the zero byte are not part of the name.
  EXPECT_EQ(EncodeGroupName(QStringLiteral("ab"), Of({'a', 'b', 0, 'c'}), "windows-1252"), "ab");
}

TEST(GroupNameText, ANewNameIsEncodedInTheCodePage) {
  const Raw old = Of({'O', 'l', 'd'});
  EXPECT_EQ(EncodeGroupName(QString::fromUtf8("Café €"), old, "windows-1252"),
            Text(Of({'C', 'a', 'f', 0xE9, ' ', 0x80})));
  EXPECT_EQ(EncodeGroupName(QString::fromUtf8("中文"), old, "GBK"), Text(Of({0xD6, 0xD0, 0xCE, 0xC4})));
  EXPECT_EQ(EncodeGroupName(QString::fromUtf8("Café"), {}, "windows-1252"), Text(Of({'C', 'a', 'f', 0xE9})));
  // A character the code page lacks becomes a substitute: one byte, never a cut or a crash.
  const std::string cjkIn1252 = EncodeGroupName(QString::fromUtf8("A中B"), old, "windows-1252");
  ASSERT_EQ(cjkIn1252.size(), 3u);
  EXPECT_EQ(cjkIn1252.front(), 'A');
  EXPECT_EQ(cjkIn1252.back(), 'B');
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
