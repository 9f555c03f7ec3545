// Qt's own texts (the standard buttons Yes, No, OK and Cancel, the file dialogs, an edit's context menu) in the
// language of the program's edition. The program's own texts come from its text table and are not translated.
#pragma once

class QTranslator;

namespace k7310 {

// Installs Qt's translations for the edition's language (EditionTraits::QtLanguage) into the running application:
// the translator, owned by the application; null when there is none, for an edition whose language is Qt's own
// English, or when the translation is missing (the package qt6-translations-l10n not installed), which is reported
// on standard error and leaves Qt's texts English. Call it once, after the application object is made and before
// the first window.
QTranslator* InstallQtTranslations();

}  // namespace k7310
