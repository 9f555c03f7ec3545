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

std::string EncodeGroupName(const QString& text, std::span<const std::uint8_t> shownFrom, const std::string& codePage) {
  if (text == DecodeGroupName(shownFrom, codePage)) return UpToZero(shownFrom).toStdString();
  QStringEncoder encode(codePage.c_str());
  return (encode.isValid() ? QByteArray(encode(text)) : text.toLatin1()).toStdString();
}

}  // namespace k7310
