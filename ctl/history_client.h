// k7310ctl undo | redo | history: asks a running `k7310ctl serve` over its HTTP API.
#pragma once

#include <QStringList>

namespace k7310 {

bool IsHistoryCommand(const QString& name);
// args[0] is the command; the exit code of ctl/output.h.
int RunHistoryCommand(const QStringList& args);

}  // namespace k7310
