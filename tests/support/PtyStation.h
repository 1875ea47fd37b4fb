#pragma once

#include "RecordingMessages.h"
#include "SimulatorProcess.h"
#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "registry/Station.h"

#include <QTemporaryDir>
#include <optional>

namespace quentaris::testing {

// The whole system on a real serial port: quentaris-sim serving a pseudo-terminal that the port
// map finds as <program folder>/ports/COM3, as the kind of interface given. The port starts
// closed.
class PtyStation {
public:
    static constexpr int kPort = 3;

    explicit PtyStation(const QStringList& simOptions,
                        InterfaceKind kind = InterfaceKind::BusInterface)
        : station_(port_, clock_, messages_, kind) {
        simulator_.emplace(folder_.path(), kPort, simOptions + adapterOption(kind));
        port_.setPortNumber(kPort);
    }
    ~PtyStation() { port_.close(); }
    PtyStation(const PtyStation&) = delete;
    PtyStation& operator=(const PtyStation&) = delete;

    bool serving() const { return simulator_->serving(); }
    SimulatorProcess& simulator() { return *simulator_; }
    // A device plugged in at the same port when the test says so: the simulator is stopped and a
    // fresh one serves a new pseudo-terminal at the same link. True when it serves.
    bool replug(const QStringList& simOptions) {
        simulator_.emplace(folder_.path(), kPort, simOptions + adapterOption(station_.link.kind()));
        return serving();
    }
    Station& station() { return station_; }
    RecordingMessages& messages() { return messages_; }
    // The link to the pseudo-terminal's slave side.
    QString portPath() const { return folder_.filePath(QStringLiteral("ports/COM%1").arg(kPort)); }

private:
    QTemporaryDir folder_;
    std::optional<SimulatorProcess> simulator_;
    QtSerialPort port_{PortMap(folder_.path(), {})};
    SteadyClock clock_;
    RecordingMessages messages_;
    Station station_;
};

} // namespace quentaris::testing
