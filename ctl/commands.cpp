/*
 * Turns a command line into a run of one command. The first word is checked for help, version or a
 * history command, and otherwise picks a row of the command table. A QCommandLineParser is then
 * built with only the options that row allows, and its values are checked into Options; any usage
 * error returns kExitUsage before a port is opened. A Tool is made with the chosen output format,
 * its link is set up unless the command needs none, and the row's handler runs. RunCommandLine
 * wraps this so that a failed write to stdout still changes the exit code, with diff keeping
 * diff(1)'s codes.
 */
#include "ctl/commands.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

#include "ctl/api_token.h"
#include "ctl/command_handlers.h"
#include "ctl/history_client.h"
#include "ctl/http_api.h"
#include "ctl/output.h"
#include "ctl/tool.h"

namespace k7310 {
namespace {

// One row of the command table. Its flags decide which options the parser offers, and `args` is
// split on spaces into the positional names shown by --help. minArgs and maxArgs bound the words
// after the command word.
struct Command {
  const char* name;
  const char* args;  // positional arguments for the usage line
  const char* about;
  bool id;           // takes --id N
  bool verify;       // takes --no-verify
  bool search;       // takes --max-id
  // Counted without the command word. For example store needs exactly 2, and set takes 2 ("btl 2")
  // to 4 ("limiter high attack 3").
  int minArgs, maxArgs;
  int (*run)(Tool&);
};

// The order here is the order of the general usage list. FindCommand scans it front to back, and
// the names must stay distinct because the first match wins.
const Command kCommands[] = {
    {"ports", "", "List the serial ports (the system console is never listed).", false, false, false, 0, 0, Ports},
    {"search", "", "Find the units on the serial port: every ID answering a status query.", false, false, true, 0, 0,
     SearchCommand},
    {"status", "", "Temperature, attenuation, settings, the active group's name and the channel values of one unit.",
     true, false, false, 0, 0, Status},
    {"get", "[FILE]", "Read the unit's active group: as a group file (written atomically) or on stdout.", true, false,
     false, 0, 1, Get},
    {"put", "FILE",
     "Upload a group file into the unit's active set, then read it back and compare (--dry-run: only print what it "
     "would change).",
     true, true, false, 1, 1, Put},
    {"diff", "FILE [FILE2]",
     "Compare a group file with the unit's active group, an all-groups file with its 20 stored groups (--id N), or "
     "two files. Exit 0 the same, 1 different, 2 trouble.",
     false, false, false, 1, 2, Diff},
    {"recall", "GROUP", "Load a stored group: Usr0..Usr3, Pre4..Pre7, or 1..8 (1 = Usr0).", true, false, false, 1, 1,
     Recall},
    {"store", "GROUP NAME", "Store the active set as GROUP (Usr0..Pre7 or 1..8) under NAME.", true, false, false, 2,
     2, Store},
    {"backup", "DIR", "Search the port; save every unit's 20 groups and its active group into DIR, with index.json.",
     false, false, true, 1, 1, Backup},
    {"restore", "DIR",
     "Restore every unit of DIR/index.json (or only --id N): the groups with their names, then the active group; "
     "all read back and compared (--dry-run: only print what it would change).",
     false, true, false, 1, 1, Restore},
    {"set-id", "NEW", "Give the unit a new device ID (1..255).", true, false, false, 1, 1, SetId},
    {"set", "WHAT ...",
     "Change one setting: gain high|mid|low DB; mute high|mid|low on|off; polarity high|mid|low|main "
     "normal|inverted; volume 0..301; delay high|mid|low|main STEPS|MSms; limiter high|mid|low "
     "threshold|attack|release ITEM; btl 0..3; recoup on|off.",
     true, false, false, 2, 4, Set},
    {"show", "FILE", "Print a group file decoded, every field by name and value (no unit needed; --group N for one "
     "group of an all-groups file).", false, false, false, 1, 1, Show},
    {"edit", "FILE set WHAT ...",
     "Change a group file with no unit: the words of set after it (--group N for one group of an all-groups file); "
     "the file is written atomically.",
     false, false, false, 3, 6, Edit},
    {"watch", "", "One status line a second until interrupted (Ctrl-C).", true, false, false, 0, 0, Watch},
    {"eq", "import FILE",
     "Import REW's filter settings file onto the six bands of --channel high|mid|low, fitted to the unit's tables: "
     "each band before and after, and the deviation; written to unit --id N, or only shown (--dry-run, --file).",
     false, false, false, 2, 2, EqCommand},
    {"serve", "",
     "Serve the unit over a local HTTP/JSON API (docs/http-api.md) until interrupted; 127.0.0.1:7310 unless "
     "--listen names another address.",
     true, false, false, 0, 0, Serve},
};

// The commands that open no link: they take no port, USB, timeout or code page.
bool OpensNoLink(const QString& name) {
  // These commands never get --port, --usb, --timeout or --code-page, so giving one of them is a
  // parse error. RunCommand also never calls the Tool's SetUp for them.
  return name == QLatin1String("ports") || name == QLatin1String("show") || name == QLatin1String("edit");
}
// The commands on a group of a file that may hold all 20 (--group N).
bool TakesGroup(const QString& name) { return name == QLatin1String("show") || name == QLatin1String("edit"); }

// Exact, case-sensitive match. An unknown word answers nullptr, which RunCommand reports as a
// usage error.
const Command* FindCommand(const QString& name) {
  for (const Command& c : kCommands)
    if (name == QLatin1String(c.name)) return &c;
  return nullptr;
}

// Each name is padded to 8 columns (a negative width in arg left-aligns), so the line reads "
// ports    List the serial ports ...". undo, redo and history are added by hand because they are
// not rows of the table.
QString GeneralUsage() {
  QString s = QStringLiteral(
      "Usage: k7310ctl COMMAND [options] [arguments]\n"
      "Controls K_7310 units over a serial port (or USB with --usb) from the command line.\n\nCommands:\n");
  for (const Command& c : kCommands)
    s += QStringLiteral("  %1 %2\n").arg(QString::fromLatin1(c.name), -8).arg(QString::fromLatin1(c.about));
  s += QStringLiteral(
      "  undo     Undo the last step of the unit a running 'k7310ctl serve' serves (--id N, --api URL).\n"
      "  redo     Redo the step undone last there.\n"
      "  history  List that unit's steps to undo and redo.\n");
  s += QStringLiteral(
      "\n'k7310ctl COMMAND --help' shows a command's options. Exit codes: 0 done, 1 failed, 2 usage, 3 no answer,\n"
      "4 verification failed; diff as diff(1): 0 the same, 1 different, 2 trouble.\n");
  return s;
}

// With no words at all the usage goes to stderr and answers kExitUsage. An explicit --help, -h or
// help sends it to stdout and answers kExitDone.
int RunCommand(const QStringList& args) {
  // Made before -o is parsed, so every message up to the parse uses this default Output.
  const Output plain;
  if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h") ||
      args[0] == QLatin1String("help")) {
    std::fputs(GeneralUsage().toLocal8Bit().constData(), args.isEmpty() ? stderr : stdout);
    return args.isEmpty() ? kExitUsage : kExitDone;
  }
  if (args[0] == QLatin1String("--version")) {
    std::printf("k7310ctl %s for K_7310\n", K7310_VERSION);
    return kExitDone;
  }
  // undo, redo and history parse their own words and never reach the table.
  if (IsHistoryCommand(args[0])) return RunHistoryCommand(args);
  const Command* command = FindCommand(args[0]);
  if (!command) {
    plain.Message(QStringLiteral("unknown command \"%1\" (k7310ctl --help lists them)").arg(args[0]));
    return kExitUsage;
  }
  QCommandLineParser p;
  p.setApplicationDescription(QString::fromLatin1(command->about));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("This text."));
  const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The serial port (default: the only one)."),
                                QStringLiteral("P"));
  const QCommandLineOption usb(QStringLiteral("usb"), QStringLiteral("Use the USB link instead of a serial port."));
  const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                  QStringLiteral("human (default), json or jsonl."), QStringLiteral("FORMAT"),
                                  QStringLiteral("human"));
  const QCommandLineOption timeout(QStringLiteral("timeout"),
                                   QStringLiteral("How long to wait for a unit to answer (default 10000)."),
                                   QStringLiteral("MS"), QString::number(kDefaultTimeoutMs));
  const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("The unit's device ID, 1..255."),
                              QStringLiteral("N"));
  const QCommandLineOption noVerify(QStringLiteral("no-verify"), QStringLiteral("Do not read back what was sent."));
  const QCommandLineOption listen(QStringLiteral("listen"),
                                  QStringLiteral("serve: the address and port to listen on (default 127.0.0.1:7310)."),
                                  QStringLiteral("ADDRESS"));
  const QCommandLineOption allowHost(QStringLiteral("allow-host"),
                                     QStringLiteral("serve: a host name requests may address the API by, beside the "
                                                    "addresses it listens on (repeatable)."),
                                     QStringLiteral("NAME"));
  const QCommandLineOption idleTimeout(
      QStringLiteral("idle-timeout"),
      QStringLiteral("serve: close a connection that sends no whole request in this time (default 20000)."),
      QStringLiteral("MS"), QString::number(HttpServerOptions{}.idleMs));
  const QCommandLineOption showToken(QStringLiteral("show-token"),
                                     QStringLiteral("serve: print the API's token (made if there is none) and exit."));
  const QCommandLineOption codePage(
      QStringLiteral("code-page"),
      QStringLiteral("The code page of the group names on the unit: windows-1252 (default, the English edition's), "
                     "GBK (the Chinese edition's) or another name Qt knows."),
      QStringLiteral("NAME"), QString::fromLatin1(kDefaultGroupNameCodePage));
  const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                  QStringLiteral("Read the unit and print what the file would change; send nothing."));
  const QCommandLineOption maxId(QStringLiteral("max-id"), QStringLiteral("Search IDs 1..N only (default 255)."),
                                 QStringLiteral("N"), QStringLiteral("255"));
  const QCommandLineOption group(QStringLiteral("group"),
                                 QStringLiteral("The group of an all-groups file, 1..20 (its line)."),
                                 QStringLiteral("N"));
  // Every option is defined, but only the ones added below are accepted. An option this command
  // does not add makes parse() fail as unknown.
  p.addOption(help);
  if (TakesGroup(args[0])) p.addOption(group);
  // These four options exist only for commands that open a link.
  if (!OpensNoLink(args[0])) {
    p.addOption(port);
    p.addOption(usb);
    p.addOption(timeout);
    p.addOption(codePage);
  }
  p.addOption(output);
  const bool restore = args[0] == QLatin1String("restore");
  const bool diff = args[0] == QLatin1String("diff");
  const bool eq = args[0] == QLatin1String("eq");
  // --id where it is optional: restore (one unit of the backup), diff (a unit to compare with), eq (a unit to write).
  const bool optionalId = restore || diff || eq;
  // Required for commands flagged `id`. For restore, diff and eq it is offered but may be left
  // out.
  if (command->id || optionalId) p.addOption(id);
  // Only put, restore and eq read or print a dry run.
  if (args[0] == QLatin1String("put") || restore || eq) p.addOption(dryRun);
  const QCommandLineOption channel(QStringLiteral("channel"), QStringLiteral("eq: the channel, high, mid or low."),
                                   QStringLiteral("NAME"));
  const QCommandLineOption groupFile(
      QStringLiteral("file"), QStringLiteral("eq: a group file whose bands are shown as they stand (read only)."),
      QStringLiteral("GROUPFILE"));
  const QCommandLineOption rate(QStringLiteral("rate"),
                                QStringLiteral("eq: the sample rate of the fit's biquads (default 48000)."),
                                QStringLiteral("HZ"), QStringLiteral("48000"));
  if (eq) {
    p.addOption(channel);
    p.addOption(groupFile);
    p.addOption(rate);
  }
  if (command->verify) p.addOption(noVerify);
  if (command->search) p.addOption(maxId);
  if (args[0] == QLatin1String("serve")) {
    p.addOption(listen);
    p.addOption(allowHost);
    p.addOption(idleTimeout);
    p.addOption(showToken);
  }
  // The command word is the first positional, so the parser sees it as an argument. It is removed
  // again once the words are read back.
  p.addPositionalArgument(QString::fromLatin1(command->name), QStringLiteral("The command."));
  // For example "FILE [FILE2]" names two positionals. They only shape the help text; the count is
  // checked against minArgs and maxArgs further down.
  for (const QString& a : QString::fromLatin1(command->args).split(QLatin1Char(' '), Qt::SkipEmptyParts))
    p.addPositionalArgument(a, QString(), a);
  // A negative number ("gain high -3.5") is an argument, not an option: it is marked before parsing.
  static const QRegularExpression negative(QStringLiteral("^-[0-9.]"));
  const QChar mark(0x1);
  QStringList line;
  // QCommandLineParser takes the first element as the program's name.
  line << QStringLiteral("k7310ctl");
  for (const QString& a : args) line << (negative.match(a).hasMatch() ? mark + a : a);
  // Fails on an unknown option, or on an option that needs a value and has none.
  if (!p.parse(line)) {
    plain.Message(p.errorText());
    return kExitUsage;
  }
  if (p.isSet(help)) {
    // The command first, as everywhere else (Qt's own line puts the options before it, under the program's path).
    QString text = p.helpText();
    // Replaces Qt's first line, up to the first newline. For store this gives "Usage: k7310ctl
    // store [options] GROUP NAME"; for ports, whose args are empty, no space is added.
    text.replace(0, text.indexOf(QLatin1Char('\n')),
                 QStringLiteral("Usage: k7310ctl %1 [options]%2%3")
                     .arg(QLatin1String(command->name), command->args[0] ? QStringLiteral(" ") : QString(),
                          QLatin1String(command->args)));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return kExitDone;
  }
  // Each refusal names the command's help, e.g. "--group takes 1..20 (k7310ctl show --help)".
  const auto usage = [&](const QString& why) {
    plain.Message(QStringLiteral("%1 (k7310ctl %2 --help)").arg(why, args[0]));
    return kExitUsage;
  };
  // Checked before the argument count and before any link. The token is printed alone and the tool
  // exits; a failed flush answers kExitFailed.
  if (args[0] == QLatin1String("serve") && p.isSet(showToken)) {
    const ApiToken token = LoadOrMakeToken(DefaultTokenPath());
    if (!token.error.isEmpty()) {
      plain.Message(token.error);
      return kExitFailed;
    }
    std::printf("%s\n", token.token.constData());
    return std::fflush(stdout) == 0 ? kExitDone : kExitFailed;
  }
  Options o;
  QStringList rest = p.positionalArguments();
  // Drops the command word, which is the first positional.
  rest.removeFirst();
  for (QString& a : rest)
    if (a.startsWith(mark)) a.remove(0, 1);
  o.args = rest;
  // For example "store Usr2" has 1 word against a minimum of 2, so it answers "store takes GROUP
  // NAME".
  if (rest.size() < command->minArgs || rest.size() > command->maxArgs)
    return usage(QStringLiteral("%1 takes %2").arg(args[0], command->args[0] ? QString::fromLatin1(command->args)
                                                                            : QStringLiteral("no arguments")));
  // Null for anything but human, json or jsonl.
  const auto format = ParseFormat(p.value(output));
  if (!format) return usage(QStringLiteral("-o takes human, json or jsonl"));
  bool ok = true;
  // Runs when --id is required, or when it is optional and was given. Otherwise o.id keeps its
  // default, which the diff and eq checks below compare with 0.
  if (command->id || (optionalId && p.isSet(id))) {
    if (!p.isSet(id) && command->id) return usage(QStringLiteral("%1 needs --id N").arg(args[0]));
    o.id = p.value(id).toInt(&ok);
    if (!ok || o.id < 1 || o.id > 255) return usage(QStringLiteral("--id takes a device ID 1..255"));
  }
  if (command->search) {
    o.maxId = p.value(maxId).toInt(&ok);
    // The default "255" comes from the option itself, so this check always has a value to test.
    if (!ok || o.maxId < 1 || o.maxId > 256) return usage(QStringLiteral("--max-id takes 1..256"));
  }
  // optionNames() lists only the options given on the line. The timeout is read only when
  // --timeout was given, and o.timeoutMs otherwise keeps its default. Testing this first also
  // avoids asking for an option this command never added.
  if (p.optionNames().contains(QStringLiteral("timeout"))) {
    o.timeoutMs = p.value(timeout).toInt(&ok);
    if (!ok || o.timeoutMs < 100) return usage(QStringLiteral("--timeout takes milliseconds, at least 100"));
  }
  // Only show and edit offer --group. Without it, o.group is left as it is.
  if (TakesGroup(args[0]) && p.isSet(group)) {
    o.group = p.value(group).toInt(&ok);
    if (!ok || o.group < 1 || o.group > 20) return usage(QStringLiteral("--group takes 1..20"));
  }
  if (!OpensNoLink(args[0])) {
    // A path, relative to where the tool was started (Qt's serial port would look for a bare name under /dev).
    if (!p.value(port).isEmpty()) o.port = QDir::cleanPath(QFileInfo(p.value(port)).absoluteFilePath());
    o.usb = p.isSet(usb);
    if (o.usb && !o.port.isEmpty()) return usage(QStringLiteral("--usb and --port exclude each other"));
    // The option's default is windows-1252, so a name is always present. Any name must be one
    // IsKnownCodePage accepts.
    o.codePage = p.value(codePage).toStdString();
    if (!IsKnownCodePage(o.codePage))
      return usage(QStringLiteral("--code-page: no such code page: %1").arg(p.value(codePage)));
  }
  // verify stays true unless the command offers --no-verify and it was given.
  o.verify = !(command->verify && p.isSet(noVerify));
  // Tested through optionNames() for the same reason as --timeout: commands without --dry-run
  // never added it.
  o.dryRun = p.optionNames().contains(QStringLiteral("dry-run")) && p.isSet(dryRun);
  // diff compares a file with a unit (--id N) or two files (no unit at all).
  if (diff && rest.size() == 1 && o.id == 0) return usage(QStringLiteral("diff FILE needs --id N (or a second file)"));
  if (diff && rest.size() == 2 && o.id != 0)
    return usage(QStringLiteral("diff FILE1 FILE2 compares two files; no --id"));
  if (args[0] == QLatin1String("serve")) {
    o.listen = p.isSet(listen) ? p.value(listen) : QStringLiteral("127.0.0.1");
    if (!ParseListenAddress(o.listen)) return usage(QStringLiteral("--listen takes ADDRESS[:PORT], :PORT or PORT"));
    // values() returns every repetition of --allow-host, in order.
    o.allowHosts = p.values(allowHost);
    // --idle-timeout has a default taken from HttpServerOptions, so there is always a number to
    // check.
    o.idleMs = p.value(idleTimeout).toInt(&ok);
    if (!ok || o.idleMs < 100) return usage(QStringLiteral("--idle-timeout takes milliseconds, at least 100"));
  }
  if (eq) {
    o.eqChannel = p.value(channel);
    o.eqGroupFile = p.value(groupFile);
    o.eqRate = p.value(rate);
    // Checked here, before any port is opened.
    if (const QString why = EqUsageError(o); !why.isEmpty()) return usage(why);
  }

  // From here on, messages and results follow the chosen -o format.
  const Output out(*format);
  Tool tool(o, out);
  // Two files are compared with no port at all; eq without a unit reads files only.
  if (!OpensNoLink(args[0]) && !(diff && rest.size() == 2) && !(eq && o.id == 0))
    if (const int e = tool.SetUp()) return diff ? int{kDiffTrouble} : e;
  const int result = command->run(tool);
  // Runs after every handler, whatever it answered.
  tool.LeaveLineQuiet();
  return result;
}

}  // namespace

// Whatever the command, what it printed must have reached stdout whole.
// diff keeps diff(1)'s codes: stdout's failure is trouble (2), not "different" (1).
int RunCommandLine(const QStringList& args) {
  // CloseStdout takes the command's result and may answer a different code. If diff's code changes
  // this way (say 1, different, with a failed stdout), 2 is answered instead.
  const int result = RunCommand(args);
  const int closed = CloseStdout(result);
  const bool diff = !args.isEmpty() && args[0] == QLatin1String("diff");
  return diff && closed != result ? int{kDiffTrouble} : closed;
}

}  // namespace k7310
