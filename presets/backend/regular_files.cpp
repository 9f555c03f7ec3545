#include "presets/backend/regular_files.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace k7310 {
namespace {

QString SystemReason(int error) {
  // A signal handled without SA_RESTART (the command-line tool's SIGINT and SIGTERM) ends a blocked call with
  // EINTR: the user asked to stop.
  return error == EINTR ? QStringLiteral("interrupted") : QString::fromLocal8Bit(std::strerror(error));
}

QString KindRefusal(mode_t mode) {
  const char* kind = S_ISDIR(mode)    ? "a folder"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "of an unknown kind";
  return QStringLiteral("not a regular file: %1").arg(QLatin1String(kind));
}

}  // namespace

QString RegularFileRefusal(const QString& path, bool mayBeMissing) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return errno == ENOENT && mayBeMissing ? QString() : SystemReason(errno);
  return S_ISREG(st.st_mode) ? QString() : KindRefusal(st.st_mode);
}

FileBytes ReadRegularFile(const QString& path, qint64 limit) {
  if (QString why = RegularFileRefusal(path, false); !why.isEmpty()) return {{}, why};
  // O_NONBLOCK: a FIFO put in place since the check opens at once instead of waiting for a writer.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {{}, SystemReason(errno)};
  FileBytes read;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    read.error = SystemReason(errno);
  } else if (!S_ISREG(st.st_mode)) {
    read.error = KindRefusal(st.st_mode);
  } else {
    char chunk[65536];
    while (read.bytes.size() < limit) {
      const auto want = static_cast<std::size_t>(std::min<qint64>(limit - read.bytes.size(), sizeof chunk));
      const ssize_t n = ::read(fd, chunk, want);
      if (n < 0) {
        read.error = SystemReason(errno);
        read.bytes.clear();
        break;
      }
      if (n == 0) break;
      read.bytes.append(chunk, static_cast<qsizetype>(n));
    }
  }
  ::close(fd);
  return read;
}

QString WriteRegularFile(const QString& path, const QByteArray& bytes) {
  if (QString why = RegularFileRefusal(path, true); !why.isEmpty()) return why;
  QSaveFile file(path);  // follows a symbolic link: the file it names is replaced, the link stays
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(bytes) != bytes.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  // Checked again just before the rename: something other than a regular file put there meanwhile stays.
  if (QString why = RegularFileRefusal(path, true); !why.isEmpty()) {
    file.cancelWriting();
    return why;
  }
  // commit() flushes, syncs and renames over the target; on failure the target is as it was.
  if (!file.commit()) return file.errorString();
  return {};
}

}  // namespace k7310
