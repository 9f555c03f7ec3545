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
// diff answers as diff(1) does: 0 the same, 1 different, 2 trouble (any of the failures above).
enum DiffExit { kDiffSame = 0, kDiffDifferent = 1, kDiffTrouble = 2 };

class Output {
 public:
  explicit Output(Format format = Format::Human);
  Format Mode() const { return format_; }
  // One result: `human` (its lines) in human mode, `json` otherwise. False when stdout did not take it.
  bool Result(const QJsonObject& json, const QString& human) const;
  // Bytes on stdout as they stand (a group file's line). False when stdout did not take them.
  bool Raw(const QByteArray& bytes) const;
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

// Run first thing: a standard stream closed at the start (`>&-`) gets /dev/null opened read-only on its number, so
// that no file the tool opens later (the serial port, a group file) takes number 1 and receives what stdout prints;
// a write to it fails and is told.
void GuardStandardStreams();

// The end of stdout: flushed and closed, and the first write error of the run (a full disk, a closed pipe's reader
// gone, ...) told as "write error: No space left on device". Data lost on the way is a failure: a run that had none
// ends with exit 1 instead of 0; a failure of its own keeps its code.
int CloseStdout(int result);

}  // namespace k7310
