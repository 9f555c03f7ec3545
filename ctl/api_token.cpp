/*
 * Loads the API token from its file, or makes the file when it does not exist, in at most two
 * rounds. A file that exists is opened without following links and accepted only if it is a
 * regular file of the effective user with no group or other permissions, and only if its trimmed
 * text is 64 lowercase hex digits. When no file exists, the folder is made with mode 0700 and a
 * new token is written with O_EXCL at 0600. If another start creates the file first, the second
 * round reads that file instead. Every failure returns an ApiToken whose error names the path and
 * the cause.
 */
#include "ctl/api_token.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace k7310 {
namespace {

constexpr int kTokenBytes = 32;

bool IsToken(const QByteArray& text) {
  // A token is exactly 64 characters, each 0-9 or a-f; upper case is refused.
  if (text.size() != 2 * kTokenBytes) return false;
  for (const char ch : text)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
  return true;
}

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

QString DefaultTokenPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/k7310/api-token");
}

#ifdef Q_OS_UNIX
ApiToken LoadOrMakeToken(const QString& path) {
  ApiToken out;
  const QByteArray file = QFile::encodeName(path);
  // Made by another start at the same moment: read what it wrote.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps the open from
    // blocking on a FIFO.
    const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st {};
      // The buffer holds 66 bytes: the 64 digits plus room for a line end. A longer file is cut to
      // 66 bytes and then fails IsToken.
      QByteArray text(2 * kTokenBytes + 2, '\0');
      ssize_t n = -1;
      // The read happens only after all checks pass; otherwise n stays -1.
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        n = ::read(fd, text.data(), static_cast<size_t>(text.size()));
      ::close(fd);
      // If fstat failed, st is still zero and is not a regular file, so this message covers that
      // case too. n < 0 is reached only after a failed read.
      if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        out.error = QStringLiteral("%1 is not a regular file of this user; remove it").arg(path);
      } else if ((st.st_mode & 077) != 0) {
        out.error = QStringLiteral("%1 may be read by others; run chmod 600 on it (or remove it for a new token)").arg(path);
      } else if (n < 0) {
        out.error = QStringLiteral("cannot read %1: %2").arg(path, SystemError(errno));
      } else {
        text.truncate(n);
        text = text.trimmed();
        if (IsToken(text))
          out.token = text;
        else
          out.error = QStringLiteral("%1 holds no token; remove it for a new one").arg(path);
      }
      return out;
    }
    if (errno == ELOOP) {
      out.error = QStringLiteral("%1 is a symbolic link; remove it").arg(path);
      return out;
    }
    if (errno != ENOENT) {
      out.error = QStringLiteral("cannot read %1: %2").arg(path, SystemError(errno));
      return out;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
      out.error = QStringLiteral("cannot make the folder %1").arg(folder);
      return out;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QByteArray token;
    for (int i = 0; i < kTokenBytes / 4; ++i)
      token += QByteArray::number(QRandomGenerator::system()->generate() | 0x100000000ULL, 16).right(8);
    const int wfd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (wfd < 0) {
      // Another start made the file between the two opens, so the next round reads it.
      if (errno == EEXIST) continue;
      out.error = QStringLiteral("cannot make %1: %2").arg(path, SystemError(errno));
      return out;
    }
    const QByteArray line = token + '\n';
    const bool written = ::write(wfd, line.constData(), static_cast<size_t>(line.size())) == line.size() && ::fsync(wfd) == 0;
    // errno is saved here because close could overwrite it.
    const int writeError = errno;
    ::close(wfd);
    if (!written) {
      ::unlink(file.constData());
      out.error = QStringLiteral("cannot write %1: %2").arg(path, SystemError(writeError));
      return out;
    }
    out.token = token;
    out.made = true;
    return out;
  }
  // This is reached only when both rounds met EEXIST.
  out.error = QStringLiteral("cannot read or make %1").arg(path);
  return out;
}
#endif

}  // namespace k7310
