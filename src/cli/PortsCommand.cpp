#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "link/BusCheck.h"
#include "link/PortMenu.h"

namespace quentaris::cli {

namespace {

QString portState(QtSerialPort& port, CommandLink& link) {
    if (!port.open()) {
        switch (port.openFailure()) {
        case QtSerialPort::OpenFailure::NoDevice:
            return QStringLiteral("no device");
        case QtSerialPort::OpenFailure::InUse:
            return QStringLiteral("in use");
        case QtSerialPort::OpenFailure::None:
        case QtSerialPort::OpenFailure::Missing:
        case QtSerialPort::OpenFailure::PermissionDenied:
        case QtSerialPort::OpenFailure::Refused:
            break;
        }
        return QStringLiteral("cannot open");
    }
    // A port that opens but stays silent costs the one-second time-out.
    const bool answers = interfaceAnswers(link);
    port.close();
    return answers ? QStringLiteral("interface") : QStringLiteral("silent");
}

} // namespace

int runPorts(const CliOptions& options) {
    CliStation cli(options);
    RecordWriter out(options.format,
                     {QStringLiteral("port"), QStringLiteral("device"), QStringLiteral("state")});
    QtSerialPort& port = cli.port();
    for (int number = 1; number <= PortMenu::kLastSearchedPort; ++number) {
        port.setPortNumber(number);
        out.write({number, cli.devicePath(number), portState(port, cli.station().link)});
        out.flush();
    }
    return kOk;
}

} // namespace quentaris::cli
