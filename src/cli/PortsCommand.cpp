#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "link/BusCheck.h"
#include "link/PortMenu.h"

namespace quentaris::cli {

namespace {

struct PortState {
    QString state;
    QString kind;
    QVariant baud; // the line speed the interface answers at
};

PortState portState(const QtSerialPort& port, CommandLink& link) {
    if (!link.openPort()) {
        switch (port.openFailure()) {
        case QtSerialPort::OpenFailure::NoDevice:
            return {QStringLiteral("no device"), {}, {}};
        case QtSerialPort::OpenFailure::InUse:
            return {QStringLiteral("in use"), {}, {}};
        // As the bus commands say it: "Gerät ... nicht vorhanden".
        case QtSerialPort::OpenFailure::Missing:
            return {QStringLiteral("not present"), {}, {}};
        case QtSerialPort::OpenFailure::None:
        case QtSerialPort::OpenFailure::PermissionDenied:
        case QtSerialPort::OpenFailure::Refused:
            break;
        }
        return {QStringLiteral("cannot open"), {}, {}};
    }
    // A port that opens but stays silent costs the time-out once for each kind of interface.
    const std::optional<InterfaceKind> kind = findInterface(link);
    const qint32 baud = port.baudRate();
    link.closePort();
    if (!kind)
        return {QStringLiteral("silent"), {}, {}};
    return {QStringLiteral("interface"), interfaceKindName(*kind), baud};
}

} // namespace

int runPorts(const CliOptions& options) {
    CliStation cli(options);
    RecordWriter out(options.format,
                     {QStringLiteral("port"), QStringLiteral("device"), QStringLiteral("state"),
                      QStringLiteral("kind"), QStringLiteral("baud")});
    CommandLink& link = cli.station().link;
    for (int number = 1; number <= PortMenu::kLastSearchedPort; ++number) {
        link.setPortNumber(number);
        const PortState state = portState(cli.port(), link);
        out.write({number, cli.devicePath(number), state.state, state.kind, state.baud});
        out.flush();
    }
    return kOk;
}

} // namespace quentaris::cli
