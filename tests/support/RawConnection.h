#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace quentaris::testing {

// Raw SQL on a file, for what the log's interface does not show. One at a time: its connection
// has a fixed name.
class RawConnection {
public:
    explicit RawConnection(const QString& path) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db_.setDatabaseName(path);
        opened_ = db_.open();
    }
    ~RawConnection() {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(kName);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool opened() const { return opened_; }
    // Runs the statements; the first value of the last one, or an invalid value on failure.
    QVariant run(const QStringList& statements) {
        QSqlQuery query(db_);
        for (const QString& statement : statements) {
            if (!query.exec(statement))
                return {};
        }
        return query.next() ? query.value(0) : QVariant(QStringLiteral("no row"));
    }
    // Every value of the first column of the statement's rows; empty on failure.
    QStringList column(const QString& statement) {
        QSqlQuery query(db_);
        QStringList values;
        if (query.exec(statement)) {
            while (query.next())
                values.append(query.value(0).toString());
        }
        return values;
    }

private:
    static constexpr auto kName = "raw";
    QSqlDatabase db_;
    bool opened_ = false;
};

} // namespace quentaris::testing
