#pragma once

#include "RawConnection.h"
#include "history/Reading.h"

#include <QList>
#include <QMap>

namespace quentaris::testing {

// A log of version 1 at `path` as the program wrote it before the verdict "implausible" and the
// values: its verdicts held to 0..3, the readings given (none implausible) and their rollups one
// day wide from `dayStart`, as it kept them. With `valueTables`, also version 2's empty tables of
// values, as a build that committed them before it set the version left it when it was killed
// in between. False when it could not be written.
inline bool writeVersion1Log(const QString& path, const QList<Reading>& readings, qint64 dayStart,
                             bool valueTables = false) {
    RawConnection raw(path);
    if (!raw.opened())
        return false;
    QStringList statements{
        QStringLiteral("PRAGMA journal_mode=WAL"),
        QStringLiteral("CREATE TABLE slave (id INTEGER PRIMARY KEY, rom_id TEXT NOT NULL UNIQUE)"),
        QStringLiteral("CREATE TABLE reading (id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL,"
                       " slave_id INTEGER NOT NULL REFERENCES slave (id), celsius REAL, scratchpad"
                       " TEXT NOT NULL, verdict INTEGER NOT NULL CHECK (verdict BETWEEN 0 AND 3))"),
        QStringLiteral(
            "CREATE INDEX reading_by_time ON reading (time_ms, slave_id, verdict, celsius)"),
        QStringLiteral("CREATE TABLE rollup (width_ms INTEGER NOT NULL, slave_id INTEGER NOT NULL"
                       " REFERENCES slave (id), start_ms INTEGER NOT NULL, min_celsius REAL,"
                       " max_celsius REAL, checked INTEGER NOT NULL, failed INTEGER NOT NULL,"
                       " PRIMARY KEY (width_ms, start_ms, slave_id)) WITHOUT ROWID"),
        QStringLiteral("PRAGMA user_version=1")};
    const QMap<ReadingOutcome, int> codes{{ReadingOutcome::Checked, 0},
                                          {ReadingOutcome::Damaged, 1},
                                          {ReadingOutcome::PowerOn, 2},
                                          {ReadingOutcome::NoAnswer, 3}};
    for (const Reading& r : readings) {
        statements
            << QStringLiteral("INSERT OR IGNORE INTO slave (rom_id) VALUES ('%1')").arg(r.romId)
            << QStringLiteral("INSERT INTO reading (time_ms, slave_id, celsius, scratchpad,"
                              " verdict) SELECT %1, id, %2, '%3', %4 FROM slave"
                              " WHERE rom_id = '%5'")
                   .arg(r.timeMs)
                   .arg(r.celsius ? QString::number(*r.celsius) : QStringLiteral("NULL"))
                   .arg(r.scratchpad)
                   .arg(codes.value(r.verdict))
                   .arg(r.romId);
    }
    statements << QStringLiteral(
                      "INSERT INTO rollup SELECT 86400000, slave_id, %1,"
                      " min(CASE WHEN verdict = 0 THEN celsius END),"
                      " max(CASE WHEN verdict = 0 THEN celsius END),"
                      " count(CASE WHEN verdict = 0 THEN celsius END),"
                      " count(CASE WHEN verdict <> 0 THEN 1 END) FROM reading GROUP BY slave_id")
                      .arg(dayStart);
    if (valueTables)
        statements << QStringLiteral(
                          "CREATE TABLE reading_value (reading_id INTEGER NOT NULL REFERENCES"
                          " reading (id), position INTEGER NOT NULL, quantity TEXT NOT NULL,"
                          " unit TEXT NOT NULL, value REAL NOT NULL,"
                          " PRIMARY KEY (reading_id, position)) WITHOUT ROWID")
                   << QStringLiteral(
                          "CREATE TABLE value_rollup (width_ms INTEGER NOT NULL, slave_id"
                          " INTEGER NOT NULL REFERENCES slave (id), quantity TEXT NOT NULL,"
                          " unit TEXT NOT NULL, start_ms INTEGER NOT NULL, min_value REAL NOT"
                          " NULL, max_value REAL NOT NULL,"
                          " PRIMARY KEY (width_ms, start_ms, slave_id, quantity)) WITHOUT ROWID");
    return raw.run(statements).isValid();
}

} // namespace quentaris::testing
