#pragma once

#include "RecordingMessages.h"
#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "registry/Station.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace quentaris::testing {

// The whole system on a real serial port: quentaris-sim serving a pseudo-terminal that the port
// map finds as <program folder>/ports/COM3. The including target defines
// QUENTARIS_SIM_EXECUTABLE; the port starts closed.
class PtyStation {
public:
    static constexpr int kPort = 3;

    explicit PtyStation(const QStringList& simOptions) {
        QDir(folder_.path()).mkdir(QStringLiteral("ports"));
        simulator_.start(QStringLiteral(QUENTARIS_SIM_EXECUTABLE),
                         QStringList{QStringLiteral("--link"), portPath()} + simOptions);
        serving_ = simulator_.waitForReadyRead(10000) &&
                   simulator_.readLine().startsWith("quentaris-sim: serving");
        port_.setPortNumber(kPort);
    }
    ~PtyStation() {
        port_.close();
        simulator_.terminate();
        simulator_.waitForFinished();
    }

    bool serving() const { return serving_; }
    // The link to the pseudo-terminal's slave side.
    QString portPath() const { return folder_.filePath(QStringLiteral("ports/COM%1").arg(kPort)); }
    Station& station() { return station_; }
    RecordingMessages& messages() { return messages_; }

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
