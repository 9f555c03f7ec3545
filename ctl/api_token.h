// The API's token: made once, kept in the user's configuration folder with mode 0600, read by `serve` and shown by
// `serve --show-token`. A file that others may read, that is not a regular file of this user, or that holds anything
// but a token is refused rather than used or replaced.
#pragma once

#include <QByteArray>
#include <QString>

namespace k7310 {

// $XDG_CONFIG_HOME/k7310/api-token (~/.config/k7310/api-token).
QString DefaultTokenPath();

struct ApiToken {
  QByteArray token;  // 64 hex digits; empty with `error` when the file cannot be read or made
  QString error;
  bool made = false;  // the file did not exist and was made now
};

// The token in the file at `path`, made (with its folder, 0700) when there is none.
ApiToken LoadOrMakeToken(const QString& path);

}  // namespace k7310
