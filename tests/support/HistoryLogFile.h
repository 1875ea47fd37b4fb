#pragma once

#include "history/HistoryLog.h"
#include "history/Reading.h"
#include "sensors/ScratchpadText.h"

#include <QList>
#include <QTemporaryDir>

namespace quentaris::testing {

// A log file in a folder of its own, written cycle by cycle as a series writes it; each test
// checks valid() first.
class HistoryLogFile {
public:
    static constexpr qint64 kMinuteMs = 60'000;

    bool valid() const { return folder_.isValid(); }
    QString folder() const { return folder_.path(); }
    QString path() const { return folder_.filePath(QStringLiteral("QUENTARIS.sqlite")); }

    // The scratchpad text plays no part in the plot or these tests; it is a DS18B20's at 21.5 °C.
    static Reading checked(qint64 timeMs, const QString& romId, double celsius) {
        return {timeMs, romId, celsius, QStringLiteral("5801FFFF7F10100110"),
                ReadingOutcome::Checked};
    }
    static Reading unanswered(qint64 timeMs, const QString& romId) {
        return {timeMs, romId, std::nullopt, kUnreadScratchpad, ReadingOutcome::NoAnswer};
    }

    // Opens the log (creating it) for writing; false when it cannot.
    bool open() { return log_.open(); }
    // One cycle in one transaction; false when it failed.
    bool append(const QList<Reading>& readings) { return log_.appendCycle(readings); }
    void close() { log_.close(); }

private:
    QTemporaryDir folder_;
    HistoryLog log_{path()};
};

} // namespace quentaris::testing
