#pragma once

#include <QProcess>
#include <QStringList>

namespace quentaris::testing {

// One run of the built quentaris-cli: what it printed and how it ended.
struct CliResult {
    bool finished = false; // false: it did not end within the patience and was killed
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline QString cliExecutable() {
    return QStringLiteral(QUENTARIS_CLI_EXECUTABLE);
}

inline CliResult runCli(const QStringList& arguments, int patienceMs = 60000) {
    QProcess process;
    process.start(cliExecutable(), arguments);
    CliResult result;
    result.finished = process.waitForFinished(patienceMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace quentaris::testing
