#include "cli/ReadingPrinter.h"

#include "cli/CliStation.h"
#include "cli/SensorDetails.h"

#include <QDateTime>

namespace quentaris::cli {

namespace {

QString localTime(qint64 timeMs) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(timeMs);
    // With its offset written out, so that the text names one moment wherever it is read.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace

QStringList fieldsOf(ReadingPrinter::Details details) {
    QStringList fields{QStringLiteral("time"), QStringLiteral("rom_id"), QStringLiteral("celsius"),
                       QStringLiteral("verdict"), QStringLiteral("comment")};
    if (details == ReadingPrinter::Details::Sensor)
        fields << QStringLiteral("resolution") << QStringLiteral("power");
    return fields;
}

ReadingPrinter::ReadingPrinter(OutputFormat format, const CliStation& cli, Details details)
    : out_(format, fieldsOf(details)), cli_(cli), details_(details) {}

void ReadingPrinter::print(const QList<Reading>& readings) {
    static const QStringList kUnits{
        {}, {}, QString::fromUtf8("\u00B0C"), {}, {}, QStringLiteral("bit"), {}};
    const SlaveTable& table = cli_.station().table;
    for (const Reading& reading : readings) {
        QVariantList values{localTime(reading.timeMs), reading.romId,
                            reading.celsius ? QVariant(*reading.celsius) : QVariant(),
                            verdictWord(reading.verdict), cli_.commentOf(reading.romId)};
        if (details_ == Details::Sensor) {
            const std::optional<int> row = table.rowOf(reading.romId);
            values << (row ? resolutionField(table, *row) : QVariant())
                   << (row ? powerField(table, *row) : QVariant());
        }
        out_.write(values, kUnits);
    }
    out_.flush();
}

bool trustworthy(const Reading& reading) {
    return reading.verdict == ReadingOutcome::Checked;
}

} // namespace quentaris::cli
