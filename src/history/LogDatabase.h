#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlError;

namespace quentaris {

// A named Qt SQL connection to one SQLite file, of its own, removed with it: several logs, and the
// examination of a file, may be open in one process at a time.
class LogDatabase {
public:
    // `options`: the QSQLITE connect options (busy time-out, read-only).
    LogDatabase(const QString& path, const QString& options);
    ~LogDatabase();
    LogDatabase(const LogDatabase&) = delete;
    LogDatabase& operator=(const LogDatabase&) = delete;

    QSqlDatabase& db() { return db_; }

private:
    QString name_;
    QSqlDatabase db_;
};

// SQLite's primary result code of a failed call: the extended codes keep it in the low byte.
int sqliteResultCode(const QSqlError& error);

} // namespace quentaris
