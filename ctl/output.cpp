#include "ctl/output.h"

#include <QJsonDocument>

#include <cstdio>
#include <unistd.h>

namespace k7310 {

std::optional<Format> ParseFormat(const QString& text) {
  if (text == QLatin1String("human")) return Format::Human;
  if (text == QLatin1String("json")) return Format::Json;
  if (text == QLatin1String("jsonl")) return Format::Jsonl;
  return std::nullopt;
}

Output::Output(Format format) : format_(format), terminal_(isatty(STDERR_FILENO) == 1) {}

void Output::Result(const QJsonObject& json, const QString& human) const {
  QByteArray text;
  switch (format_) {
    case Format::Human:
      text = human.toUtf8();
      if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
      break;
    case Format::Json: text = QJsonDocument(json).toJson(QJsonDocument::Indented); break;
    case Format::Jsonl: text = QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n'; break;
  }
  std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
  std::fflush(stdout);
}

void Output::Message(const QString& text) const {
  ProgressDone();
  std::fprintf(stderr, "k7310ctl: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

void Output::Progress(const QString& what, int percent) const {
  if (!terminal_) return;
  std::fprintf(stderr, "\r%s: %3d%%", what.toLocal8Bit().constData(), percent);
  std::fflush(stderr);
  progressShown_ = true;
}

void Output::ProgressDone() const {
  if (!progressShown_) return;
  std::fputs("\n", stderr);
  progressShown_ = false;
}

}  // namespace k7310
