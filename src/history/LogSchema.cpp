#include "history/LogSchema.h"

#include <QSqlQuery>

namespace quentaris {

namespace {

constexpr int kDamaged = 1;
constexpr int kPowerOn = 2;
constexpr int kNoAnswer = 3;
constexpr int kImplausible = 4;

// A log made before the verdict "implausible" holds its verdicts to 0..3.
constexpr QLatin1String kNarrowVerdicts("CHECK (verdict BETWEEN 0 AND 3)");
constexpr QLatin1String kVerdicts("CHECK (verdict BETWEEN 0 AND 4)");

const char* const kStatements[] = {
    "CREATE TABLE slave (id INTEGER PRIMARY KEY, rom_id TEXT NOT NULL UNIQUE)",
    "CREATE TABLE reading (id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL,"
    " slave_id INTEGER NOT NULL REFERENCES slave (id), celsius REAL, scratchpad TEXT NOT NULL,"
    " verdict INTEGER NOT NULL CHECK (verdict BETWEEN 0 AND 4))",
    // In time order, as a cycle's rows are written together: it covers the plot's reads, so
    // they visit no row of the table.
    "CREATE INDEX reading_by_time ON reading (time_ms, slave_id, verdict, celsius)",
    "CREATE TABLE rollup (width_ms INTEGER NOT NULL, slave_id INTEGER NOT NULL"
    " REFERENCES slave (id), start_ms INTEGER NOT NULL, min_celsius REAL, max_celsius REAL,"
    " checked INTEGER NOT NULL, failed INTEGER NOT NULL,"
    " PRIMARY KEY (width_ms, start_ms, slave_id)) WITHOUT ROWID",
};

// Version 2's addition. Stored beside the reading: a thermometer's reading, by far the most
// common, stays one row of a narrow table.
// The values' rollups are the temperatures' for each quantity of a slave: lowest and highest
// checked value per stretch.
// A log of version 1 may have them already, left by a build that made them before it set the
// version and was stopped in between.
const char* const kValueTables[] = {
    "CREATE TABLE IF NOT EXISTS reading_value (reading_id INTEGER NOT NULL"
    " REFERENCES reading (id), position INTEGER NOT NULL, quantity TEXT NOT NULL,"
    " unit TEXT NOT NULL, value REAL NOT NULL, PRIMARY KEY (reading_id, position)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS value_rollup (width_ms INTEGER NOT NULL, slave_id INTEGER NOT"
    " NULL REFERENCES slave (id), quantity TEXT NOT NULL, unit TEXT NOT NULL, start_ms INTEGER"
    " NOT NULL, min_value REAL NOT NULL, max_value REAL NOT NULL,"
    " PRIMARY KEY (width_ms, start_ms, slave_id, quantity)) WITHOUT ROWID",
};

const QSet<QString> kVersion1Tables{QStringLiteral("slave"), QStringLiteral("reading"),
                                    QStringLiteral("rollup")};
const QSet<QString> kVersion2Tables =
    kVersion1Tables + QSet{QStringLiteral("reading_value"), QStringLiteral("value_rollup")};

bool makeValueTables(QSqlQuery& query) {
    for (const char* statement : kValueTables) {
        if (!query.exec(QString::fromLatin1(statement)))
            return false;
    }
    return true;
}

bool setVersion(QSqlQuery& query) {
    return query.exec(QStringLiteral("PRAGMA user_version=%1").arg(kLogSchemaVersion));
}

} // namespace

bool isLogSchema(int version, const QSet<QString>& tables) {
    switch (version) {
    case 1:
        // Or one whose upgrade made the tables and was stopped before it set the version: its
        // next write finishes it.
        return tables == kVersion1Tables || tables == kVersion2Tables;
    case 2:
        return tables == kVersion2Tables;
    default:
        return false;
    }
}

bool makeLogSchema(QSqlQuery& query) {
    for (const char* statement : kStatements) {
        if (!query.exec(QString::fromLatin1(statement)))
            return false;
    }
    return makeValueTables(query) && setVersion(query);
}

bool upgradeLogSchema(QSqlQuery& query) {
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return false;
    if (query.value(0).toInt() == kLogSchemaVersion)
        return true;
    return makeValueTables(query) && setVersion(query);
}

bool widenLogVerdicts(QSqlQuery& query) {
    if (!query.exec(QStringLiteral(
            "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'reading'")) ||
        !query.next())
        return false;
    QString definition = query.value(0).toString();
    if (!definition.contains(kNarrowVerdicts))
        return true;
    definition.replace(kNarrowVerdicts, kVerdicts);
    // Every row meets the wider check, so the table's definition is rewritten in place, as SQLite
    // documents for loosening a constraint: no copy of a table of years of readings. The new
    // schema version makes every connection read the definition again.
    if (!query.exec(QStringLiteral("PRAGMA schema_version")) || !query.next())
        return false;
    const qint64 schemaVersion = query.value(0).toLongLong();
    if (!query.exec(QStringLiteral("PRAGMA writable_schema=ON")))
        return false;
    bool widened = query.prepare(QStringLiteral(
        "UPDATE sqlite_schema SET sql = ? WHERE type = 'table' AND name = 'reading'"));
    query.addBindValue(definition);
    widened = widened && query.exec() &&
              query.exec(QStringLiteral("PRAGMA schema_version=%1").arg(schemaVersion + 1));
    return query.exec(QStringLiteral("PRAGMA writable_schema=OFF")) && widened;
}

int logVerdictCode(ReadingOutcome verdict) {
    switch (verdict) {
    case ReadingOutcome::Checked:
        return kLogChecked;
    case ReadingOutcome::Damaged:
        return kDamaged;
    case ReadingOutcome::PowerOn:
        return kPowerOn;
    case ReadingOutcome::Implausible:
        return kImplausible;
    case ReadingOutcome::NoAnswer:
        break;
    }
    return kNoAnswer;
}

ReadingOutcome logVerdictOf(int code) {
    switch (code) {
    case kLogChecked:
        return ReadingOutcome::Checked;
    case kDamaged:
        return ReadingOutcome::Damaged;
    case kPowerOn:
        return ReadingOutcome::PowerOn;
    case kImplausible:
        return ReadingOutcome::Implausible;
    default:
        return ReadingOutcome::NoAnswer;
    }
}

} // namespace quentaris
