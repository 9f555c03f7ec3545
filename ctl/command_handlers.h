// The commands of k7310ctl, one function each over a run of the tool (ctl/tool.h), by what they work on: the units
// on the line (ctl/unit_commands.cpp), group files and backups (ctl/file_commands.cpp), the HTTP API
// (ctl/serve_command.cpp), the equaliser's import (ctl/eq_commands.cpp). Each answers an exit code (ctl/output.h).
// The command table (ctl/commands.cpp) names them.
#pragma once

#include <QString>

namespace k7310 {

class Tool;

int Ports(Tool& t);
int SearchCommand(Tool& t);
int Status(Tool& t);
int Watch(Tool& t);
int Recall(Tool& t);
int Store(Tool& t);
int SetId(Tool& t);
int Set(Tool& t);
int Get(Tool& t);
int Put(Tool& t);
int Backup(Tool& t);
int Restore(Tool& t);
int Serve(Tool& t);
int EqCommand(Tool& t);

struct Options;
// Why the eq command's options cannot run (checked before any port is opened); empty when they can.
QString EqUsageError(const Options& o);

}  // namespace k7310
