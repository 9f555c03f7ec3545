#include "presets/backend/group_name_text.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace k7310 {
namespace {

QByteArray UpToZero(std::span<const std::uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(end - bytes.begin()));
}

// The text in the code page; a character it lacks becomes the converter's substitute.
QByteArray Encoded(QStringView text, const std::string& codePage) {
  QStringEncoder encode(codePage.c_str());
  return encode.isValid() ? QByteArray(encode(text)) : text.toLatin1();
}

// The code page has bytes for every character of the text: they read back as the same text. (The converters do
// not all report a substitute as an error.)
bool HasBytesFor(QStringView text, const QByteArray& bytes, const std::string& codePage) {
  QStringDecoder decode(codePage.c_str());
  return (decode.isValid() ? QString(decode(bytes)) : QString::fromLatin1(bytes)) == text;
}

}  // namespace

bool IsKnownCodePage(const std::string& codePage) {
  return !codePage.empty() && QStringDecoder(codePage.c_str()).isValid();
}

QString DecodeGroupName(std::span<const std::uint8_t> bytes, const std::string& codePage) {
  const QByteArray raw = UpToZero(bytes);
  // A fresh decoder per name: a cut multi-byte character must not carry over into the next name.
  QStringDecoder decode(codePage.c_str());
  if (!decode.isValid()) return QString::fromLatin1(raw);
  // The decoder would hold back a lead byte at the end of the name, waiting for its trail byte; a line feed, which no
  // code page takes as a trail byte, makes it show as a replacement character, and comes off again.
  QString text = decode(raw + '\n');
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text;
}

bool NameTakes(char32_t ch, const std::string& codePage) {
  if (ch < 0x80) return ch >= U' ' && ch <= U'~';
  if (!QChar::isPrint(ch)) return false;
  const QString text = QString::fromUcs4(&ch, 1);
  const QByteArray bytes = Encoded(text, codePage);
  return bytes.size() > 1 && HasBytesFor(text, bytes, codePage);
}

NameRefusal CheckNameInput(QStringView added, const QString& name, const std::string& codePage) {
  if (added.isEmpty()) return NameRefusal::None;
  for (qsizetype i = 0; i < added.size(); ++i) {
    // A surrogate pair is one character; a lone surrogate is one no rule takes.
    char32_t ch = added[i].unicode();
    if (added[i].isHighSurrogate() && i + 1 < added.size() && added[i + 1].isLowSurrogate()) {
      ch = QChar::surrogateToUcs4(added[i], added[i + 1]);
      ++i;
    }
    if (!NameTakes(ch, codePage)) return NameRefusal::Character;
  }
  if (Encoded(name, codePage).size() > kTypedGroupNameBytes) return NameRefusal::Length;
  return NameRefusal::None;
}

NameBytes EncodeGroupName(const QString& text, std::span<const std::uint8_t> shownFrom, const std::string& codePage) {
  if (text == DecodeGroupName(shownFrom, codePage)) return {UpToZero(shownFrom).toStdString()};
  const QByteArray bytes = Encoded(text, codePage);
  if (!HasBytesFor(text, bytes, codePage)) return {{}, NameRefusal::NoText};
  if (bytes.size() > kTypedGroupNameBytes) return {{}, NameRefusal::Length};
  return {bytes.toStdString()};
}

}  // namespace k7310
