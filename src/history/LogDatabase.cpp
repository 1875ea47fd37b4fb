#include "history/LogDatabase.h"

#include <QSqlError>
#include <atomic>

namespace quentaris {

namespace {

QString uniqueConnectionName() {
    static std::atomic<quint64> next{0};
    return QStringLiteral("quentaris-history-%1").arg(next++);
}

} // namespace

LogDatabase::LogDatabase(const QString& path, const QString& options)
    : name_(uniqueConnectionName()) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(path);
    db_.setConnectOptions(options);
}

LogDatabase::~LogDatabase() {
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

int sqliteResultCode(const QSqlError& error) {
    return error.nativeErrorCode().toInt() & 0xFF;
}

} // namespace quentaris
