#include "kit/edition_fonts.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include "kit/ui_text.h"
#include "texts/texts.h"

namespace k7310 {

namespace {

// Where the build puts the edition's face (a resource of the program).
constexpr char kEditionFaceFile[] = ":/k7310/edition-font.ttf";

bool HasEditionFace() {
  static const bool has = QFile::exists(QString::fromLatin1(kEditionFaceFile));
  return has;
}

}  // namespace

void InstallEditionFonts() {
  const std::string& script = Texts().Traits.ScriptFont;
  QStringList fallbacks;
  if (HasEditionFace()) fallbacks << QString::fromLatin1(kEditionFace);
  if (!script.empty()) fallbacks << Ui(script);
  if (fallbacks.isEmpty()) return;
  QFont app = QApplication::font();
  QStringList appFaces = app.families();
  if (appFaces.isEmpty()) appFaces << app.family();
  // A face's substitutes follow it in every font that names it, as the faces to take a missing character from.
  QStringList asked = {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                       QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("Cambria"),
                       QStringLiteral("Caladea"), QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")};
  asked += appFaces;
  for (const QString& f : asked)
    if (!fallbacks.contains(f, Qt::CaseInsensitive))
      for (const QString& fallback : fallbacks) QFont::insertSubstitution(f, fallback);  // once, however often asked
  if (appFaces.endsWith(fallbacks.last())) return;  // installed before
  app.setFamilies(appFaces << fallbacks);
  QApplication::setFont(app);
}

void AddEditionFace() {
  static bool added = false;
  if (added || !HasEditionFace()) return;
  added = true;
  QFontDatabase::addApplicationFont(QString::fromLatin1(kEditionFaceFile));
}

}  // namespace k7310
