#pragma once

#include "link/InterfaceKind.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStringList>

namespace quentaris::testing {

// quentaris-sim's option that serves this kind of interface.
inline QStringList adapterOption(InterfaceKind kind) {
    return {QStringLiteral("--adapter"), interfaceKindName(kind)};
}

// quentaris-sim serving its pseudo-terminal as <program folder>/ports/COM<port>, where the port
// map finds it; stopped when this goes away. Users check serving() before anything else.
class SimulatorProcess {
public:
    SimulatorProcess(const QString& programFolder, int port, const QStringList& options) {
        // The caller's temporary folder could not be made: serve nothing rather than put ports/
        // into the working folder; serving() tells.
        if (programFolder.isEmpty())
            return;
        QDir(programFolder).mkdir(QStringLiteral("ports"));
        process_.start(
            QStringLiteral(QUENTARIS_SIM_EXECUTABLE),
            QStringList{QStringLiteral("--link"),
                        QDir(programFolder).filePath(QStringLiteral("ports/COM%1").arg(port))} +
                options);
        serving_ = waitForLine("quentaris-sim: serving");
    }
    ~SimulatorProcess() {
        process_.terminate();
        process_.waitForFinished();
    }
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    bool serving() const { return serving_; }

    // Waits for the simulator to print a line that starts with `start`, skipping the others.
    bool waitForLine(const QByteArray& start, int timeoutMs = 10000) {
        const QDeadlineTimer deadline(timeoutMs);
        while (true) {
            while (process_.canReadLine()) {
                if (process_.readLine().startsWith(start))
                    return true;
            }
            if (deadline.hasExpired() || !process_.waitForReadyRead(int(deadline.remainingTime())))
                return false;
        }
    }

private:
    QProcess process_;
    bool serving_ = false;
};

} // namespace quentaris::testing
