#pragma once

#include "history/LogQueries.h"
#include "history/Reading.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quentaris {

class LogDatabase;

// The log of measuring series: QUENTARIS.sqlite beside the configuration, an SQLite file in WAL
// mode with a versioned schema (user_version), one transaction per cycle, times in UTC
// milliseconds. Never overwrites a file that is not its own.
class HistoryLog {
public:
    explicit HistoryLog(QString path);
    ~HistoryLog();
    HistoryLog(const HistoryLog&) = delete;
    HistoryLog& operator=(const HistoryLog&) = delete;

    QString path() const { return path_; }

    // Opens the log, creating it when there is none. False, with errorText() for the user, when
    // it cannot be made or written, or when the file in its place is damaged or not a log.
    bool open();
    bool isOpen() const;
    void close();
    QString errorText() const { return errorText_; }

    // The readings of one cycle in one transaction: all of them or, on failure (full disk,
    // read-only folder), none, with errorText() set and earlier cycles untouched.
    bool appendCycle(const QList<Reading>& readings);

    // The first and last reading's time; none for an empty log.
    std::optional<std::pair<qint64, qint64>> timeSpan() const;

    // Each reading from `fromMs` to `toMs` (both included) in time order, then ROM id order.
    // False, with errorText(), when the log could not be read.
    bool forEachReading(qint64 fromMs, qint64 toMs,
                        const std::function<void(const Reading&)>& visit) const;

    // The readings from `fromMs` to `toMs` per slave, reduced to at most `maxBuckets` buckets
    // per slave without reading every row, in ROM id order.
    QList<PlotSeries> plotSeries(qint64 fromMs, qint64 toMs, int maxBuckets) const;

private:
    QString path_;
    mutable QString errorText_; // the reading calls report their failures too
    std::unique_ptr<LogDatabase> database_;
    // ROM id -> slave row, for the writes; filled from committed rows only.
    QHash<QString, qint64> slaveIds_;
};

} // namespace quentaris
