// A backup's folder as k7310ctl writes it. The tool reads and writes its files through ReadRegularFile and
// WriteRegularFile (presets/backend/regular_files.h), never through a file API of its own.
#pragma once

#include <QString>
#include <QStringList>

#include "presets/backend/regular_files.h"

namespace k7310 {

// A backup's own files: index.json, unit-ID-groups.txt, unit-ID-active.txt.
bool IsBackupFileName(const QString& name);
// The names in a folder that are not a backup's own (hidden ones too); a folder of a backup or an empty one has none.
QStringList ForeignEntries(const QString& folder);

}  // namespace k7310
