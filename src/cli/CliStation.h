#pragma once

#include "cli/CliOptions.h"
#include "cli/StderrMessages.h"
#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "registry/Station.h"

namespace quentaris::cli {

// What one run of the cli holds, as the windowed program's main() does: the port on the folder's
// port map (or the one device given), the clock, messages to stderr and the station.
class CliStation {
public:
    explicit CliStation(const CliOptions& options);

    // What every bus command does first: the configuration, the port, the kind of interface when
    // none was named, the bus check. kOk when the bus is ready, else the exit code, its message on
    // stderr.
    int openCheckedBus();

    QString folder() const { return options_.folder; }
    QString devicePath(int number) const;
    QString logPath() const;
    QString commentOf(const QString& romId) const;

    QtSerialPort& port() { return port_; }
    Station& station() { return station_; }
    const Station& station() const { return station_; }

private:
    // Takes the port number (--port over the file's), the kind of interface (--interface over the
    // file's) and the slave rows from QUENTARIS.ini and creates SLAVES/, as the windowed program
    // does at start-up, leaving the port closed.
    void loadConfiguration();
    // Opens the port; an exit code and a message on stderr when it cannot.
    int openPort();
    // The bus check with its message on stderr; kOk when the bus is ready.
    int checkBus();

    const CliOptions& options_;
    PortMap portMap_;
    QtSerialPort port_;
    SteadyClock clock_;
    StderrMessages messages_;
    Station station_;
    // Whether --interface or QUENTARIS.ini named the kind of interface.
    bool kindKnown_ = false;
};

} // namespace quentaris::cli
