/*
 * Tells a backup's own file names apart from anything else a folder holds.
 */
#include "ctl/files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace k7310 {

bool IsBackupFileName(const QString& name) {
  // Whole names only, with unit numbers 1..999 and no leading zero: "unit-0-active.txt" and
  // "unit-1000-groups.txt" fail.
  static const QRegularExpression own(QStringLiteral("^(index\\.json|unit-[1-9][0-9]{0,2}-(groups|active)\\.txt)$"));
  return own.match(name).hasMatch();
}

QStringList ForeignEntries(const QString& folder) {
  QStringList foreign;
  // A link or a folder counts as foreign even under an own name.
  for (const QFileInfo& e :
       QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
    if (!IsBackupFileName(e.fileName()) || e.isSymLink() || !e.isFile()) foreign << e.fileName();
  return foreign;
}

}  // namespace k7310
