#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "history/CsvExport.h"
#include "history/HistoryLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <limits>

namespace quentaris::cli {

namespace {

// The CSV export writes files only: stdout gets a copy of one written to a temporary folder.
bool copyToStdout(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(file.readAll()) < 0 || !out.flush()) {
        error = QStringLiteral("cannot write to stdout");
        return false;
    }
    return true;
}

} // namespace

int runExport(const CliOptions& options) {
    CliStation cli(options);
    if (!QFile::exists(cli.logPath())) {
        tellError(QStringLiteral("no log at %1").arg(cli.logPath()));
        return kFileError;
    }
    HistoryLog log(cli.logPath());
    if (!log.openForReading()) {
        tellError(log.errorText());
        return kFileError;
    }
    const qint64 fromMs = options.sinceMs.value_or(std::numeric_limits<qint64>::min());
    const qint64 toMs = options.untilMs.value_or(std::numeric_limits<qint64>::max());
    const auto commentOf = [&cli](const QString& romId) { return cli.commentOf(romId); };

    QTemporaryDir scratch;
    const QString target =
        options.output.isEmpty() ? scratch.filePath(QStringLiteral("export.csv")) : options.output;
    QString error;
    if (!exportCsv(log, fromMs, toMs, QTimeZone::systemTimeZone(), commentOf, target, error) ||
        (options.output.isEmpty() && !copyToStdout(target, error))) {
        tellError(error);
        return kFileError;
    }
    return kOk;
}

} // namespace quentaris::cli
