#pragma once

#include "history/PlotSpan.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace quentaris {

class HistoryLog;

// The export dialog's times: whole seconds, as its fields show them. The first and last
// reading's second; none for an empty log.
std::optional<std::pair<QDateTime, QDateTime>>
exportDefaults(std::optional<std::pair<qint64, qint64>> logSpan);

// The readings the times `from` to `to` (whole seconds) stand for: `to`'s whole second is
// included, so the default times export the last reading, which lies inside its second. None
// when `from` lies after `to`.
std::optional<TimeSpan> exportSpan(const QDateTime& from, const QDateTime& to);

inline constexpr auto kExportFileName = "QUENTARIS-Verlauf.csv";

// Writes the readings of `span` to `path` as CSV with times in this computer's time zone.
// The text to tell the user either way; true when the file was written.
bool exportHistory(const HistoryLog& log, TimeSpan span,
                   const std::function<QString(const QString& romId)>& commentOf,
                   const QString& path, QString& told);

} // namespace quentaris
