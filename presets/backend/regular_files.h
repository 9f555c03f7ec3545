// Files that the programs read and write on a user's word (group files, a backup's folder and its index): regular
// files only. A FIFO would hang the program, a device node would be read without end or replaced by a file
// (/dev/null as root), so every such file is read through ReadRegularFile and written through WriteRegularFile.
#pragma once

#include <QByteArray>
#include <QString>

namespace k7310 {

// Why `path` is no file to read or write over: empty when it is a regular file (or a symbolic link to one) or, with
// `mayBeMissing`, when nothing is there. Else "not a regular file: a FIFO", "not a regular file: a folder", the
// system's reason ("No such file or directory"), ...
QString RegularFileRefusal(const QString& path, bool mayBeMissing);

struct FileBytes {
  QByteArray bytes;  // at most `limit` bytes
  QString error;     // empty when read
};
// The first `limit` bytes of a regular file. Checked before it is opened, and again on the open file (opened without
// waiting, so a FIFO swapped in between neither blocks the tool nor is read). A signal ends the read as a failure.
FileBytes ReadRegularFile(const QString& path, qint64 limit);

// Writes `bytes` to `path` whole or not at all: a temporary file beside it, flushed to the disk and renamed over it.
// Only where nothing is or a regular file is (through a symbolic link, the file it names is replaced); checked before
// the temporary file is made and again before the rename. The reason when not written, else empty.
QString WriteRegularFile(const QString& path, const QByteArray& bytes);

}  // namespace k7310
