#pragma once

#include "history/LogDatabase.h"

#include <QString>

namespace quentaris {

// A read-only connection to a log file, made for one read and closed after it, that creates,
// changes and write-locks nothing: not the file, not its -wal and -shm, not its folder. So a user
// who may only read the log can look at it, also while a series of another user writes it.
//
// SQLite's rules for reading a WAL file decide how: while the -wal and -shm files are there (a
// writer has the log open, or ended without cleaning up) it reads through them without writing
// the -shm; without a -wal that holds anything the file is the whole log, read as immutable
// (no locks, nothing made). Since a writer could start and change the file during that read,
// readWhole() tells afterwards whether it did.
class LogReadConnection {
public:
    explicit LogReadConnection(const QString& path);

    // False when the file cannot be read; sqliteResultCode(db().lastError()) tells why.
    bool open();
    QSqlDatabase& db() { return database_.db(); }

    // Whether what was read is one state of the log: false when, during an immutable read, a
    // writer changed the file (a checkpoint, which copies what its -wal holds into it).
    bool readWhole() const;

private:
    // The file as it is on disk: a checkpoint writes it, a -wal alone never does.
    struct Stamp {
        quint64 inode = 0;
        qint64 size = -1;
        qint64 changeNs = -1;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const QString& path);
    static bool walInUse(const QString& path);
    static QString uriOf(const QString& path, bool immutable);

    QString path_;
    bool immutable_;
    Stamp before_;
    LogDatabase database_;
};

} // namespace quentaris
