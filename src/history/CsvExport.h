#pragma once

#include <QString>
#include <QTimeZone>
#include <functional>

namespace quentaris {

class HistoryLog;

// Writes the readings logged from `fromMs` to `toMs` as CSV (RFC 4180, UTF-8, CR LF, a header
// line) to `path` through a temporary file, so that a failed export leaves what was there.
// One row per reading: time (ISO 8601 in `zone` with its offset), ROM id, comment (from
// `commentOf`), degrees Celsius with '.' decimals (empty when none), verdict word. False, with
// `error` set for the user, when the log could not be read or the file not written.
bool exportCsv(const HistoryLog& log, qint64 fromMs, qint64 toMs, const QTimeZone& zone,
               const std::function<QString(const QString& romId)>& commentOf, const QString& path,
               QString& error);

} // namespace quentaris
