// controller_en and controller_zh: the K_7310 control program (one source; the edition is the text table linked).
#include <QApplication>

#include <cstdio>
#include <memory>

#include "app/after_first_paint.h"
#include "app/controller_app.h"
#include "app/font_config.h"
#include "app/demo_options.h"
#include "app/display_check.h"
#include "app/form1.h"
#include "app/form4.h"
#include "app/form_disconnected.h"
#include "app/qt_translations.h"
#include "kit/dialogs.h"
#include "texts/texts.h"

namespace {

// When the window has not been painted by then (started minimised), the rest of it is built all the same.
constexpr int kRestAfterMs = 500;

}  // namespace

int main(int argc, char** argv) {
  // The command line is read before the window system is reached, so --help works without a display.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const k7310::CommandLine line = k7310::ParseCommandLine(args);
  const QString program = QString::fromLocal8Bit(argv[0]).section(QLatin1Char('/'), -1);
  switch (line.action) {
    case k7310::CommandLine::Action::Help:
      std::fputs(qPrintable(k7310::UsageText(program)), stdout);
      return 0;
    case k7310::CommandLine::Action::Version:
      std::printf("%s\n", k7310::Texts().VersionMessage.c_str());
      return 0;
    case k7310::CommandLine::Action::Error:
      std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(line.error));
      return 2;
    case k7310::CommandLine::Action::Run:
      break;
  }

  // Without a display Qt would abort; the program says what it needs and ends with exit code 1.
  k7310::DisplayCheck displayCheck(program);
  // Beside the connection to the display: the font configuration that the window's first text needs.
  k7310::FontConfigReader fontConfig;
  QApplication app(argc, argv);
  displayCheck.Passed();
  QApplication::setApplicationName(QString::fromUtf8(k7310::Texts().MainCaption.c_str()));
  // Qt's own buttons and dialogs speak the edition's language (before the first window is made).
  k7310::InstallQtTranslations();

  // Message boxes have no parent window: the dialogs exist before the window they serve.
  k7310::QtDialogs dialogs(nullptr);
  // The window shows first what the start-up sweep shows; the rest of it, the links and the controllers are made
  // once that has been painted (none of it shows before the sweep ends).
  k7310::TForm1 form1(dialogs, k7310::TForm1::Build::FirstPaintFirst, [&fontConfig] { fontConfig.Wait(); });
  // The "BTL Mode" picture is made when it is first asked for.
  std::unique_ptr<k7310::TForm4> form4;
  if (form1.BTL1) {
    QObject::connect(form1.BTL1, &QAction::triggered, &form1, [&form1, &form4] {
      if (!form4) form4 = std::make_unique<k7310::TForm4>(&form1);
      form4->exec();
    });
  }
  std::unique_ptr<k7310::TForm_Disconnected> formDisconnected;
  std::unique_ptr<k7310::ControllerApp> controller;
  new k7310::AfterFirstPaint(&form1, kRestAfterMs, [&] {
    form1.BuildRest();
    formDisconnected = std::make_unique<k7310::TForm_Disconnected>(&form1);
    formDisconnected->hide();
    controller = std::make_unique<k7310::ControllerApp>(form1, *formDisconnected, dialogs, line.ports);
    controller->Start();
    k7310::StartDemo(line.demo, form1, controller->backend);
  });
  // Watches the paint after the builder above, so it sees it first: the paint is reported before the rest is built.
  if (line.demo.reportFirstPaint) new k7310::FirstPaintReporter(&form1);

  form1.show();
  return app.exec();
}
