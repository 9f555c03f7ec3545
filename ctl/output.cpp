/*
 * Results reach stdout through WriteStdout, which keeps the first write's errno in file-level
 * state and refuses every later write once one has failed. Messages and progress go to stderr,
 * progress only when stderr is a terminal. CloseStdout, called at the end, flushes and closes
 * stdout and reports that first error.
 */
#include "ctl/output.h"

#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace k7310 {
namespace {

int stdoutError = 0;   // the first errno of a write to stdout, 0 while none failed
// Set by any write attempt, so CloseStdout can tell a stdout closed from the start from one that
// lost data.
bool stdoutUsed = false;

bool WriteStdout(const QByteArray& bytes) {
  if (stdoutError) return false;
  stdoutUsed = true;
  // Cleared so that a failure that leaves errno at 0 is still recorded, as EIO.
  errno = 0;
  // stdout is buffered: the error of a full disk shows at the flush.
  if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
          static_cast<std::size_t>(bytes.size()) ||
      std::fflush(stdout) != 0) {
    stdoutError = errno ? errno : EIO;
    return false;
  }
  return true;
}

}  // namespace

std::optional<Format> ParseFormat(const QString& text) {
  if (text == QLatin1String("human")) return Format::Human;
  if (text == QLatin1String("json")) return Format::Json;
  if (text == QLatin1String("jsonl")) return Format::Jsonl;
  return std::nullopt;
}

Output::Output(Format format) : format_(format), terminal_(isatty(STDERR_FILENO) == 1) {}

bool Output::Result(const QJsonObject& json, const QString& human) const {
  QByteArray text;
  switch (format_) {
    case Format::Human:
      text = human.toUtf8();
      // A human result gets one trailing newline when it lacks one: "a: 1" is written as "a: 1\n".
      if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
      break;
    case Format::Json: text = QJsonDocument(json).toJson(QJsonDocument::Indented); break;
    case Format::Jsonl: text = QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n'; break;
  }
  return WriteStdout(text);
}

bool Output::Raw(const QByteArray& bytes) const { return WriteStdout(bytes); }

void Output::Message(const QString& text) const {
  // Ends any progress line first, so the message starts on a fresh line.
  ProgressDone();
  std::fprintf(stderr, "k7310ctl: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

void Output::Progress(const QString& what, int percent) const {
  if (!terminal_) return;
  // "\r" rewrites the same line; "%3d" pads the percent to three places: 7 prints as "  7%".
  std::fprintf(stderr, "\r%s: %3d%%", what.toLocal8Bit().constData(), percent);
  std::fflush(stderr);
  progressShown_ = true;
}

void Output::ProgressDone() const {
  if (!progressShown_) return;
  std::fputs("\n", stderr);
  progressShown_ = false;
}

void GuardStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      // Lower numbers are already open, from before or from earlier passes, so open takes fd; any
      // other number it returns is closed.
      const int opened = ::open("/dev/null", O_RDONLY);  // the lowest free number: this one
      if (opened >= 0 && opened != fd) ::close(opened);
    }
}

int CloseStdout(int result) {
  errno = 0;
  if (std::fflush(stdout) != 0 && !stdoutError) stdoutError = errno ? errno : EIO;
  // A stdout closed from the start (`>&-`) fails the close too: only an error if something was to go there.
  if (std::fclose(stdout) != 0 && !stdoutError && (errno != EBADF || stdoutUsed)) stdoutError = errno ? errno : EIO;
  if (!stdoutError) return result;
  Output().Message(QStringLiteral("write error: %1").arg(QString::fromLocal8Bit(std::strerror(stdoutError))));
  // A run that had succeeded turns into a failure; a failing run keeps its own code.
  return result == kExitDone ? kExitFailed : result;
}

}  // namespace k7310
