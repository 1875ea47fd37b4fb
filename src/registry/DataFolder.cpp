#include "registry/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quentaris {

namespace {

// Asked with the effective user's rights, as an open would be: access(), which QFileInfo uses,
// grants root every folder even while its overriding capabilities are off.
bool userMayWrite(const QString& folder) {
#ifdef Q_OS_UNIX
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) == 0;
#else
    return QFileInfo(folder).isWritable();
#endif
}

} // namespace

QString chooseDataFolder(const QString& programFolder, const QString& requested,
                         const QString& installedFolder) {
    if (!requested.isEmpty())
        return requested;
    const QFileInfo program(programFolder);
    const bool installed =
        !installedFolder.isEmpty() &&
        program.canonicalFilePath() == QFileInfo(installedFolder).canonicalFilePath();
    if (userMayWrite(programFolder) && !installed)
        return programFolder;
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // With ports/, where a link names a device for a port number.
    QDir(userData).mkpath(QStringLiteral("ports"));
    return userData;
}

} // namespace quentaris
