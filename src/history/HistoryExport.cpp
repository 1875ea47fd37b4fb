#include "history/HistoryExport.h"

#include "history/CsvExport.h"

#include <QDir>
#include <QTimeZone>

namespace quentaris {

namespace {

// Down to the second, before 1970 too.
qint64 secondStart(qint64 timeMs) {
    return timeMs - ((timeMs % 1000) + 1000) % 1000;
}

QDateTime wholeSecond(qint64 timeMs) {
    return QDateTime::fromMSecsSinceEpoch(secondStart(timeMs));
}

} // namespace

std::optional<std::pair<QDateTime, QDateTime>>
exportDefaults(std::optional<std::pair<qint64, qint64>> logSpan) {
    if (!logSpan)
        return std::nullopt;
    return std::pair{wholeSecond(logSpan->first), wholeSecond(logSpan->second)};
}

std::optional<TimeSpan> exportSpan(const QDateTime& from, const QDateTime& to) {
    const qint64 fromMs = from.toMSecsSinceEpoch();
    const qint64 toMs = to.toMSecsSinceEpoch();
    if (fromMs > toMs)
        return std::nullopt;
    return TimeSpan{secondStart(fromMs), secondStart(toMs) + 999};
}

bool exportHistory(const HistoryLog& log, TimeSpan span,
                   const std::function<QString(const QString& romId)>& commentOf,
                   const QString& path, QString& told) {
    QString error;
    if (!exportCsv(log, span.fromMs, span.toMs, QTimeZone::systemTimeZone(), commentOf, path,
                   error)) {
        told = QStringLiteral("Verlauf nicht exportiert: %1").arg(error);
        return false;
    }
    told = QStringLiteral("Verlauf exportiert nach %1").arg(QDir::toNativeSeparators(path));
    return true;
}

} // namespace quentaris
