// Group files on disk, regular files only (presets/backend/regular_files.h: a FIFO or a device chosen by mistake is
// refused, never waited on). A file is written whole or not at all: its text goes to a temporary file in the same
// folder, is flushed to the disk and then renamed over the target, so a crash, a full disk or a failed write never
// leaves half a file and never destroys the file that was there. Reading stops after the longest text a group file
// can be, so a huge file chosen by mistake is judged without being loaded.
#pragma once

#include <QString>

#include <span>
#include <string>

namespace k7310 {

struct FileWritten {
  bool ok = false;
  QString error;  // the system's reason when not ok
};
FileWritten WriteGroupFile(const QString& path, std::span<const std::string> blocks);

struct FileRead {
  bool ok = false;
  std::string text;  // at most kGroupFileReadLimit + 1 bytes: anything longer is no group file
  QString error;     // the system's reason when not ok
};
FileRead ReadGroupFile(const QString& path);

}  // namespace k7310
