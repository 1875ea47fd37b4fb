#pragma once

#include <QString>

namespace quentaris {

// The folder where QUENTARIS.ini, SLAVES/, QUENTARIS.sqlite and ports/ live, for a program in
// `programFolder`: `requested` (--folder) when not empty; else the program folder itself (a
// build folder, a portable copy) while the user may write there and it is not `installedFolder`,
// the folder the build installs programs to, which root may write as well; else the user's
// QStandardPaths::AppDataLocation, created with its ports/ folder when missing (a failure shows at
// the first save).
QString chooseDataFolder(const QString& programFolder, const QString& requested,
                         const QString& installedFolder);

} // namespace quentaris
