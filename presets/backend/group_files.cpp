#include "presets/backend/group_files.h"

#include <QFile>
#include <QSaveFile>

#include "presets/group_file.h"

namespace k7310 {

FileWritten WriteGroupFile(const QString& path, std::span<const std::string> blocks) {
  const std::string text = GroupFileText(blocks);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {false, file.errorString()};
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    const QString error = file.errorString();
    file.cancelWriting();
    return {false, error};
  }
  // commit() flushes, syncs and renames over the target; on failure the target is as it was.
  if (!file.commit()) return {false, file.errorString()};
  return {true, {}};
}

FileRead ReadGroupFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {false, {}, file.errorString()};
  const QByteArray bytes = file.read(static_cast<qint64>(kGroupFileReadLimit) + 1);
  if (file.error() != QFileDevice::NoError) return {false, {}, file.errorString()};
  return {true, bytes.toStdString(), {}};
}

}  // namespace k7310
