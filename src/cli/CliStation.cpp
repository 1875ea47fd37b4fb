#include "cli/CliStation.h"

#include "cli/ExitCode.h"
#include "link/BusCheck.h"
#include "registry/CommentFiles.h"
#include "registry/ConfigFile.h"
#include "registry/VoltageMonitors.h"

#include <QDir>

namespace quentaris::cli {

namespace {

PortMap portMapOf(const CliOptions& options) {
    return options.device.isEmpty() ? PortMap(options.folder)
                                    : PortMap::fixedDevice(options.device);
}

} // namespace

CliStation::CliStation(const CliOptions& options)
    : options_(options), portMap_(portMapOf(options)), port_(portMap_),
      station_(port_, clock_, messages_) {
    station_.link.setFastestBaudRate(options.fastestBaudRate);
}

int CliStation::openCheckedBus() {
    loadConfiguration();
    if (const int opened = openPort(); opened != kOk)
        return opened;
    // Neither given nor saved: whichever kind answers, as the windows' interface search finds it.
    // When none does, the bus check tells so.
    if (!kindKnown_)
        findInterface(station_.link);
    return checkBus();
}

void CliStation::loadConfiguration() {
    const ConfigContents contents = readConfigFile(options_.folder);
    // Set before the port first opens, so that no other device sees DTR and RTS go on; the
    // port keeps number 1 for a file's number below 1.
    if (const std::optional<int> number = options_.port ? options_.port : contents.portNumber)
        station_.link.setPortNumber(*number);
    const std::optional<InterfaceKind> kind =
        options_.interfaceKind ? options_.interfaceKind : contents.kind;
    station_.link.setKind(kind.value_or(InterfaceKind::BusInterface));
    kindKnown_ = kind.has_value();
    for (qsizetype row = 0; row < contents.rows.size(); ++row)
        station_.table.SLAVE_ROM[row] = contents.rows[row];
    station_.voltageMonitors = readVoltageMonitors(options_.folder);
    MAKE_SLAVES_FOLDER(options_.folder);
}

int CliStation::openPort() {
    if (station_.link.openPort())
        return kOk;
    tellError(portOpenFailedMessage(port_));
    return port_.openFailure() == QtSerialPort::OpenFailure::InUse ? kPortInUse : kPortCannotOpen;
}

int CliStation::checkBus() {
    switch (quentaris::checkBus(station_.link, station_.messages)) {
    case BusCheckResult::Ready:
        return kOk;
    case BusCheckResult::PortNotOpen:
        return kPortCannotOpen;
    case BusCheckResult::InterfaceSilent:
    case BusCheckResult::Ending:
        return kInterfaceSilent;
    case BusCheckResult::Shorted:
        return kShorted;
    case BusCheckResult::NoPresence:
        return kNoPresence;
    }
    Q_UNREACHABLE();
}

QString CliStation::devicePath(int number) const {
    return portMap_.devicePath(number).value_or(QString());
}

QString CliStation::logPath() const {
    return QDir(options_.folder).filePath(QStringLiteral("QUENTARIS.sqlite"));
}

QString CliStation::commentOf(const QString& romId) const {
    return CommentFiles(options_.folder).load(romId);
}

} // namespace quentaris::cli
