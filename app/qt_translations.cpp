#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

#include "texts/texts.h"

namespace k7310 {

QTranslator* InstallQtTranslations() {
  const std::string& language = Texts().Traits.QtLanguage;
  if (language.empty()) return nullptr;
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // qtbase holds the texts of the widgets and dialogs this program uses (Qt's other modules show none of theirs).
  auto* translator = new QTranslator(QCoreApplication::instance());
  const QLocale locale(QString::fromStdString(language));
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), dir) ||
      !QCoreApplication::installTranslator(translator)) {
    std::fprintf(stderr, "Qt's own texts stay English: no qtbase translation for %s in %s (qt6-translations-l10n)\n",
                 language.c_str(), qPrintable(dir));
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace k7310
