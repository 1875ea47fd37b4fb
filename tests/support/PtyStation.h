#pragma once

#include "RecordingMessages.h"
#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "registry/Station.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace quentaris::testing {

// The whole system on a real serial port: quentaris-sim serving a pseudo-terminal that the port
// map finds as <program folder>/ports/COM3. Tests that use it define QUENTARIS_SIM_EXECUTABLE.
class PtyStation {
public:
    static constexpr int kPort = 3;

    explicit PtyStation(const QStringList& simOptions) {
        QDir(folder_.path()).mkdir(QStringLiteral("ports"));
        simulator_.start(QStringLiteral(QUENTARIS_SIM_EXECUTABLE),
                         QStringList{QStringLiteral("--link"),
                                     folder_.filePath(QStringLiteral("ports/COM%1").arg(kPort))} +
                             simOptions);
        serving_ = waitForLine("quentaris-sim: serving");
        port_.setPortNumber(kPort);
    }
    ~PtyStation() {
        port_.close();
        simulator_.terminate();
        simulator_.waitForFinished();
    }
    PtyStation(const PtyStation&) = delete;
    PtyStation& operator=(const PtyStation&) = delete;

    bool serving() const { return serving_; }
    Station& station() { return station_; }
    RecordingMessages& messages() { return messages_; }

    // Waits for the simulator to print a line that starts with `start`, skipping the others.
    bool waitForLine(const QByteArray& start, int timeoutMs = 10000) {
        const QDeadlineTimer deadline(timeoutMs);
        while (true) {
            while (simulator_.canReadLine()) {
                if (simulator_.readLine().startsWith(start))
                    return true;
            }
            if (deadline.hasExpired() ||
                !simulator_.waitForReadyRead(int(deadline.remainingTime())))
                return false;
        }
    }

private:
    QTemporaryDir folder_;
    QProcess simulator_;
    bool serving_ = false;
    QtSerialPort port_{PortMap(folder_.path(), {})};
    SteadyClock clock_;
    RecordingMessages messages_;
    Station station_{port_, clock_, messages_};
};

} // namespace quentaris::testing
