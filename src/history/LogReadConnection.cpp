#include "history/LogReadConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>

namespace quentaris {

LogReadConnection::LogReadConnection(const QString& path)
    : path_(path), immutable_(!walInUse(path)), before_(stampOf(path)),
      database_(
          uriOf(path, immutable_),
          QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")) {}

bool LogReadConnection::open() {
    return database_.db().open();
}

bool LogReadConnection::readWhole() const {
    return !immutable_ || stampOf(path_) == before_;
}

bool LogReadConnection::walInUse(const QString& path) {
    // A -wal beside its -shm belongs to a writer, or to one that ended without cleaning up: read
    // through both. An empty -wal alone holds nothing the file lacks. A -wal with content but no
    // -shm cannot be read without making one, which SQLite then refuses.
    const QFileInfo wal(path + QStringLiteral("-wal"));
    return wal.size() > 0 || (wal.exists() && QFileInfo::exists(path + QStringLiteral("-shm")));
}

LogReadConnection::Stamp LogReadConnection::stampOf(const QString& path) {
    Stamp stamp;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        stamp.inode = status.st_ino;
        stamp.size = status.st_size;
        stamp.changeNs = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    }
    return stamp;
}

QString LogReadConnection::uriOf(const QString& path, bool immutable) {
    // readonly_shm: SQLite reads the -shm without ever writing it, as it does by itself for a
    // user who may not write it; without it a reader who may (root) would mark its reads there.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           (immutable ? QStringLiteral("?mode=ro&immutable=1")
                      : QStringLiteral("?mode=ro&readonly_shm=1"));
}

} // namespace quentaris
