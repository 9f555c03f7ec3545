// The controller's command line: --help and --version need no display, an unknown option is an error, without a
// display the program says what it needs, and a port path is a path from the folder it was started in.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/support/sim_process.h"

namespace k7310 {
namespace {

struct Outcome {
  int code = -1;
  QString out, err;
};

Outcome Controller(const QStringList& args, const QProcessEnvironment& extra = {}, int waitMs = 10000,
                   const QString& folder = {}) {
  QProcess p;
  if (!folder.isEmpty()) p.setWorkingDirectory(folder);
  // No display and no platform: what a terminal without X gives the program.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.insert(extra);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(K7310_CONTROLLER_PATH), args);
  EXPECT_TRUE(p.waitForFinished(waitMs));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
          QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(CommandLine, HelpVersionAndUnknownOptions) {
  int argc = 1;
  char name[] = "test_cli";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  const Outcome help = Controller({QStringLiteral("--help")});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: controller_en"))) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains(QStringLiteral("--connect")));

  const Outcome version = Controller({QStringLiteral("--version")});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, QStringLiteral("API for Version K_7310 V1.2.7H\n"));

  const struct {
    QStringList args;
    const char* says;
  } bad[] = {{{QStringLiteral("--bogus")}, "unknown option \"--bogus\""},
             {{QStringLiteral("--ids"), QStringLiteral("0")}, "unknown option \"--ids\""},
             {{QStringLiteral("--id"), QStringLiteral("0")}, "--id takes a device ID 1..255"},
             {{QStringLiteral("--quit-after")}, "--quit-after needs a value"},
             {{QStringLiteral("--press")}, "--press needs a value"}};
  for (const auto& b : bad) {
    const Outcome r = Controller(b.args);
    EXPECT_EQ(r.code, 2) << b.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(b.says))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
}

// Without a window system the program says so in one line and ends with exit code 1 (Qt alone aborts: 134). A
// platform that cannot be started ends the same way. (Offscreen it runs: the USB case below.)
TEST(CommandLine, WithoutADisplayItSaysWhatItNeedsInOneLine) {
  int argc = 1;
  char name[] = "test_cli";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const struct {
    const char* variable;
    const char* value;
    const char* says;
  } cases[] = {
      {nullptr, nullptr, "DISPLAY is not set"},
      {"DISPLAY", ":97", "the display \":97\" could not be reached"},
      {"QT_QPA_PLATFORM", "no-such-platform", "the platform \"no-such-platform\" could not be started"},
  };
  for (const auto& c : cases) {
    QProcessEnvironment env;
    if (c.variable) env.insert(QString::fromLatin1(c.variable), QString::fromLatin1(c.value));
    // Qt's own warnings about a missing runtime folder are held back as well.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    const Outcome r = Controller({}, env);
    EXPECT_EQ(r.code, 1) << c.says << ": " << r.err.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("controller_en: needs a display, and %1 (or run it with QT_QPA_PLATFORM=offscreen)\n")
                         .arg(QString::fromUtf8(c.says)));
    EXPECT_TRUE(r.out.isEmpty());
  }
}

// The program as built links the system's USB HID library; the simulator's library of the same name, found first,
// stands in for it (as in the USB demo): the program then takes the simulated unit and connects over USB.
TEST(CommandLine, TheSimulatedUsbLibraryStandsInForTheSystemsOne) {
  int argc = 1;
  char name[] = "test_cli";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QProcessEnvironment env;
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(K7310_SIM_USB_LIBRARY_DIR));
  env.insert(QStringLiteral("K7310_SIM_USB"), QStringLiteral("1"));
  const Outcome r = Controller({QStringLiteral("--connect"), QStringLiteral("--quit-after"), QStringLiteral("6000")},
                               env, 30000);
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("connected: USB, device ID 1"))) << r.out.toStdString();
}

// A relative port path on the command line names a file from the folder the program was started in: the window
// lists it and connects through it (Qt's serial port alone would look for it under /dev and find nothing).
TEST(CommandLine, ARelativePortPathIsAPath) {
  int argc = 1;
  char name[] = "test_cli";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const test::Sim sim({QStringLiteral("--ids"), QStringLiteral("1")});
  ASSERT_EQ(sim.paths.size(), 1);
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("run")));
  ASSERT_TRUE(QFile::link(sim.paths[0], dir.filePath(QStringLiteral("run/k7310"))));
  QProcessEnvironment env;
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // It ends once connected and pictured; --quit-after only ends a run that never connects.
  const QStringList args = {QStringLiteral("run/k7310"), QStringLiteral("--connect"), QStringLiteral("--screenshot"),
                            dir.filePath(QStringLiteral("shot.png")), QStringLiteral("--quit-after-screenshot"),
                            QStringLiteral("--quit-after"), QStringLiteral("60000")};
  const Outcome r = Controller(args, env, 90000, dir.path());
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("connected: k7310, device ID 1"))) << r.out.toStdString();
}

}  // namespace
}  // namespace k7310
