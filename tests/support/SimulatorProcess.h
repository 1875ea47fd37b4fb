#pragma once

#include <QDir>
#include <QProcess>
#include <QStringList>

namespace quentaris::testing {

// quentaris-sim serving its pseudo-terminal as <program folder>/ports/COM<port>, where the port
// map finds it; stopped when this goes away.
class SimulatorProcess {
public:
    SimulatorProcess(const QString& programFolder, int port, const QStringList& options) {
        QDir(programFolder).mkdir(QStringLiteral("ports"));
        process_.start(
            QStringLiteral(QUENTARIS_SIM_EXECUTABLE),
            QStringList{QStringLiteral("--link"),
                        QDir(programFolder).filePath(QStringLiteral("ports/COM%1").arg(port))} +
                options);
        serving_ = process_.waitForReadyRead(10000) &&
                   process_.readLine().startsWith("quentaris-sim: serving");
    }
    ~SimulatorProcess() {
        process_.terminate();
        process_.waitForFinished();
    }
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    bool serving() const { return serving_; }

private:
    QProcess process_;
    bool serving_ = false;
};

} // namespace quentaris::testing
