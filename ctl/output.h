// What k7310ctl prints: human lines by default, or JSON (one document a result, indented) or JSON lines (one compact
// object a line) for scripts, always on stdout; messages and progress on stderr, progress only on a terminal.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace k7310 {

enum class Format { Human, Json, Jsonl };
std::optional<Format> ParseFormat(const QString& text);

enum Exit { kExitDone = 0, kExitFailed = 1, kExitUsage = 2, kExitNoAnswer = 3, kExitVerifyFailed = 4 };

class Output {
 public:
  explicit Output(Format format = Format::Human);
  Format Mode() const { return format_; }
  // One result: `human` (its lines) in human mode, `json` otherwise.
  void Result(const QJsonObject& json, const QString& human) const;
  // A message on stderr ("k7310ctl: " before it).
  void Message(const QString& text) const;
  // Progress of a long action on stderr, on a terminal only (one line, rewritten); Done() ends the line.
  void Progress(const QString& what, int percent) const;
  void ProgressDone() const;

 private:
  Format format_;
  bool terminal_;
  mutable bool progressShown_ = false;
};

}  // namespace k7310
