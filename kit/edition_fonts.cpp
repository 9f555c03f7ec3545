#include "kit/edition_fonts.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

#include "kit/ui_text.h"
#include "texts/texts.h"

namespace k7310 {

void InstallEditionFonts() {
  const std::string& script = Texts().Traits.ScriptFont;
  if (script.empty()) return;
  const QString face = Ui(script);
  QFont app = QApplication::font();
  QStringList appFaces = app.families();
  if (appFaces.isEmpty()) appFaces << app.family();
  // A face's substitutes follow it in every font that names it, as the faces to take a missing character from.
  QStringList asked = {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                       QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("Cambria"),
                       QStringLiteral("Caladea"), QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")};
  asked += appFaces;
  for (const QString& f : asked)
    if (f.compare(face, Qt::CaseInsensitive) != 0) QFont::insertSubstitution(f, face);  // once, however often asked
  if (appFaces.contains(face)) return;
  app.setFamilies(appFaces << face);
  QApplication::setFont(app);
}

}  // namespace k7310
