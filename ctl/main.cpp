// k7310ctl: the K_7310 units from the command line, over the same backend as the window.
#include <QCoreApplication>

#include "ctl/commands.h"
#include "ctl/output.h"

int main(int argc, char** argv) {
  k7310::GuardStandardStreams();
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  return k7310::RunCommandLine(args);
}
