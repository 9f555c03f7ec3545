// k7310ctl's commands over the device backend: each connects through the backend's verbs, runs the backend's
// operations and waits for them on the event loop (never a busy wait), and answers an exit code (ctl/output.h).
#pragma once

#include <QStringList>

namespace k7310 {

// Runs the command line (without the program's name): the command first, then its options and arguments.
int RunCommandLine(const QStringList& args);

}  // namespace k7310
