// quentaris-cli: the bus check, search, measurement, measuring series and log export of
// Quentaris from the command line.

#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/StderrMessages.h"

#include <QCoreApplication>
#include <cstdio>

using namespace quentaris::cli;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The name of the user's data folder, shared with the windowed program.
    QCoreApplication::setApplicationName(QStringLiteral("quentaris"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUENTARIS_VERSION));

    const ParsedArguments parsed =
        parseArguments(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
    switch (parsed.outcome) {
    case ParsedArguments::Outcome::Help:
    case ParsedArguments::Outcome::Version:
        std::fputs(qPrintable(parsed.text + QLatin1Char('\n')), stdout);
        return kOk;
    case ParsedArguments::Outcome::UsageError:
        tellError(parsed.text);
        return kUsage;
    case ParsedArguments::Outcome::Run:
        break;
    }

    const CliOptions& options = parsed.options;
    switch (options.command) {
    case Command::Ports:
        return runPorts(options);
    case Command::Check:
        return runCheck(options);
    case Command::Search:
        return runSearch(options);
    case Command::Measure:
        return runMeasure(options);
    case Command::Watch:
        return runWatch(options);
    case Command::Export:
        return runExport(options);
    case Command::Configure:
        return runConfigure(options);
    case Command::Alarms:
        return runAlarms(options);
    case Command::Serve:
        return runServe(options);
    case Command::Switch:
        return runSwitch(options);
    }
    Q_UNREACHABLE();
}
