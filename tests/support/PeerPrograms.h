#pragma once

#include "sim/RomCode.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace quentaris::testing {

// Long enough for a loaded machine; only spent when something does not come.
inline constexpr int kPeerPatienceMs = 60000;

// A program written by others that must be there: CI installs it, so its absence fails the test.
inline QString program(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

struct Run {
    bool finished = false;
    int exitCode = -1; // -1 when it crashed
    QString output;    // stdout and stderr

    bool succeeded() const { return finished && exitCode == 0; }
};

inline Run run(const QString& executable, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(executable, arguments);
    Run result;
    result.finished = process.waitForFinished(kPeerPatienceMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// The code in bus order as hex digits, family first, as digitemp prints it.
inline QString busOrderHex(const sim::RomCode& rom) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(rom.data()), 8).toHex())
        .toUpper();
}

// OWFS's name: family, a dot, the six serial bytes in bus order.
inline QString owfsName(const sim::RomCode& rom) {
    const QString hex = busOrderHex(rom);
    return hex.left(2) + QLatin1Char('.') + hex.mid(2, 12);
}

// Debian's owserver in the foreground on a private port, with no configuration but `configuration`
// and the `environment` given; ended when this goes away.
class OwserverProcess {
public:
    OwserverProcess(const QString& executable, const QString& device, quint16 port,
                    const QString& configuration, const QStringList& options = {},
                    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) {
        // No socket handed over by systemd: it listens where it is told.
        environment.remove(QStringLiteral("LISTEN_FDS"));
        environment.remove(QStringLiteral("LISTEN_PID"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(executable,
                       QStringList{QStringLiteral("--foreground"), QStringLiteral("--nozero"),
                                   QStringLiteral("-c"), configuration, QStringLiteral("-d"),
                                   device, QStringLiteral("-p"),
                                   QStringLiteral("127.0.0.1:%1").arg(port)} +
                           options);
        process_.waitForStarted(kPeerPatienceMs);
    }
    ~OwserverProcess() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(kPeerPatienceMs / 4)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    OwserverProcess(const OwserverProcess&) = delete;
    OwserverProcess& operator=(const OwserverProcess&) = delete;

    bool running() const { return process_.state() == QProcess::Running; }
    QString output() { return QString::fromLocal8Bit(process_.readAll()); }

private:
    QProcess process_;
};

} // namespace quentaris::testing
