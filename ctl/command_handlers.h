// The commands of k7310ctl, one function each over a run of the tool (ctl/tool.h), by what they work on: the units
// on the line (ctl/unit_commands.cpp), group files and backups (ctl/file_commands.cpp), a group file with no unit
// (ctl/offline_commands.cpp), comparisons (ctl/compare_commands.cpp), the HTTP API (ctl/serve_command.cpp), the
// equaliser's import (ctl/eq_commands.cpp). Each answers an exit code (ctl/output.h). The command table
// (ctl/commands.cpp) names them.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace k7310 {

class Output;
class Tool;

// Group files as the commands read them (ctl/file_commands.cpp): the text of a regular file no longer than a group
// file can be, and its blocks checked as the window checks them. Null or empty on failure, the message out.
std::optional<std::string> ReadGroupFileText(const Output& out, const QString& path);
std::vector<std::string> CheckedBlocks(const Output& out, const QString& path, const std::string& text,
                                       bool allGroups);
std::vector<std::string> ReadBlocks(const Output& out, const QString& path, bool allGroups);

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
// Comparisons (ctl/compare_commands.cpp): a file with the unit or with another file, and put's dry run (the unit is
// connected, the file checked).
int Diff(Tool& t);
int PutDryRun(Tool& t, const QString& path, const std::string& block);
// Restore's dry run for one connected unit: its 20 groups with their names and its active group against the
// backup's; the unit's lines go to `lines`, its JSON to `report`.
int RestoreDryRun(Tool& t, int id, const std::vector<std::string>& all, const std::string& active,
                  const std::vector<std::string>& names, QJsonArray& report, QStringList& lines);
int Serve(Tool& t);
int Show(Tool& t);  // ctl/offline_commands.cpp: a group file with no unit
int Edit(Tool& t);
int EqCommand(Tool& t);

struct Options;
// Why the eq command's options cannot run (checked before any port is opened); empty when they can.
QString EqUsageError(const Options& o);

}  // namespace k7310
