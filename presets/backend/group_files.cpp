/*
 * Writes blocks as group file text and reads a file back as raw bytes; either failure carries the
 * system's reason.
 */
#include "presets/backend/group_files.h"

#include "presets/backend/regular_files.h"
#include "presets/group_file.h"

namespace k7310 {

FileWritten WriteGroupFile(const QString& path, std::span<const std::string> blocks) {
  const std::string text = GroupFileText(blocks);
  const QString error = WriteRegularFile(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  return {error.isEmpty(), error};
}

FileRead ReadGroupFile(const QString& path) {
  // One byte past the limit, so a file longer than any group file shows up as too long.
  const FileBytes read = ReadRegularFile(path, static_cast<qint64>(kGroupFileReadLimit) + 1);
  if (!read.error.isEmpty()) return {false, {}, read.error};
  return {true, read.bytes.toStdString(), {}};
}

}  // namespace k7310
