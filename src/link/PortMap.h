#pragma once

#include <QMap>
#include <QString>
#include <optional>

namespace quentaris {

// Which device a port number names: a link <program folder>/ports/COMn first, so that tests and
// the demo can attach a pseudo-terminal, then the platform's own table.
class PortMap {
public:
    using DeviceTable = QMap<int, QString>;

    // The devices of this platform: COMn on Windows; on Linux COM1-4 /dev/ttyS0-3, COM5-12
    // /dev/ttyUSB0-7, COM13-16 /dev/ttyACM0-3.
    static DeviceTable platformDevices();

    explicit PortMap(QString programFolder, DeviceTable devices = platformDevices());
    // A map in which every port number names the one device given by its path.
    static PortMap fixedDevice(const QString& devicePath);

    // The device path for the number, with a ports/ link resolved to its target. A link whose
    // target is missing still names its own path (opening it then fails) rather than falling
    // through to the table: a folder with ports/ sees only its own devices for those numbers.
    // With `keepLink` (a port opened through the link) the link's path stands in for the table
    // while the link is away, as a link whose target is missing does: a link that goes away
    // with its device hands the port to no other device.
    std::optional<QString> devicePath(int number, bool keepLink = false) const;
    // Whether <program folder>/ports/COMn exists, even as a link to a missing target.
    bool hasLink(int number) const;

private:
    QString programFolder_;
    DeviceTable devices_;
    std::optional<QString> fixedDevice_;
};

} // namespace quentaris
