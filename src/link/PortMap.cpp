#include "link/PortMap.h"

#include <QDir>
#include <QFileInfo>

namespace quentaris {

namespace {

QFileInfo linkEntry(const QString& programFolder, int number) {
    return QFileInfo(QDir(programFolder).filePath(QStringLiteral("ports/COM%1").arg(number)));
}

#ifdef Q_OS_LINUX
void addRange(PortMap::DeviceTable& table, int firstNumber, int count, const QString& prefix) {
    for (int i = 0; i < count; ++i)
        table.insert(firstNumber + i, prefix + QString::number(i));
}
#endif

} // namespace

PortMap::DeviceTable PortMap::platformDevices() {
    DeviceTable table;
#if defined(Q_OS_WIN)
    // Windows numbers its serial ports COM1 to COM256.
    for (int number = 1; number <= 256; ++number)
        table.insert(number, QStringLiteral("COM%1").arg(number));
#elif defined(Q_OS_LINUX)
    addRange(table, 1, 4, QStringLiteral("/dev/ttyS"));
    addRange(table, 5, 8, QStringLiteral("/dev/ttyUSB"));
    addRange(table, 13, 4, QStringLiteral("/dev/ttyACM"));
#endif
    return table;
}

PortMap::PortMap(QString programFolder, DeviceTable devices)
    : programFolder_(std::move(programFolder)), devices_(std::move(devices)) {}

PortMap PortMap::fixedDevice(const QString& devicePath) {
    PortMap map(QString(), {});
    map.fixedDevice_ = devicePath;
    return map;
}

bool PortMap::hasLink(int number) const {
    const QFileInfo entry = linkEntry(programFolder_, number);
    return !fixedDevice_ && (entry.exists() || entry.isSymLink());
}

std::optional<QString> PortMap::devicePath(int number, bool keepLink) const {
    if (fixedDevice_)
        return fixedDevice_;
    if (keepLink || hasLink(number)) {
        // The target's own path, so that the port's lock names the device, not the link.
        const QFileInfo entry = linkEntry(programFolder_, number);
        const QString target = entry.canonicalFilePath();
        return target.isEmpty() ? entry.absoluteFilePath() : target;
    }
    const auto device = devices_.constFind(number);
    if (device == devices_.cend())
        return std::nullopt;
    return *device;
}

} // namespace quentaris
