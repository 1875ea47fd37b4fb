#include "cli/ReadingPrinter.h"

#include "cli/CliStation.h"

#include <QDateTime>

namespace quentaris::cli {

namespace {

QString localTime(qint64 timeMs) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timeMs);
    // With its offset written out, so that the text names one moment wherever it is read.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace

ReadingPrinter::ReadingPrinter(OutputFormat format, const CliStation& cli)
    : out_(format, {QStringLiteral("time"), QStringLiteral("rom_id"), QStringLiteral("celsius"),
                    QStringLiteral("verdict"), QStringLiteral("comment")}),
      cli_(cli) {}

void ReadingPrinter::print(const QList<Reading>& readings) {
    static const QStringList kUnits{{}, {}, QString::fromUtf8("\u00B0C")};
    for (const Reading& reading : readings) {
        out_.write({localTime(reading.timeMs), reading.romId,
                    reading.celsius ? QVariant(*reading.celsius) : QVariant(),
                    verdictWord(reading.verdict), cli_.commentOf(reading.romId)},
                   kUnits);
    }
    out_.flush();
}

bool trustworthy(const Reading& reading) {
    return reading.verdict == ReadingOutcome::Checked;
}

} // namespace quentaris::cli
