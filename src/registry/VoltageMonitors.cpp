#include "registry/VoltageMonitors.h"

#include "humidity/Ds2438Monitor.h"
#include "registry/FileReplace.h"
#include "registry/Windows1252.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace quentaris {

QString voltageMonitorsPath(const QString& programFolder) {
    return programFolder + QStringLiteral("/QUENTARIS-SPANNUNG.txt");
}

QSet<QString> readVoltageMonitors(const QString& programFolder) {
    QFile file(voltageMonitorsPath(programFolder));
    QSet<QString> romIds;
    if (!file.open(QIODevice::ReadOnly))
        return romIds;
    for (const QByteArray& line : fileLines(file.readAll())) {
        const QString romId = fromWindows1252(line).trimmed().toUpper();
        if (isDs2438(romId))
            romIds.insert(romId);
    }
    return romIds;
}

bool saveVoltageMonitors(const QString& programFolder, const QSet<QString>& romIds) {
    QStringList sorted(romIds.cbegin(), romIds.cend());
    std::sort(sorted.begin(), sorted.end());
    QByteArray bytes;
    // ROM id texts are hex digits, the same in every code page.
    for (const QString& romId : std::as_const(sorted))
        bytes += romId.toLatin1() + QByteArrayLiteral("\r\n");
    return replaceFile(voltageMonitorsPath(programFolder), bytes);
}

bool givesHumidity(const QSet<QString>& voltageMonitors, const QString& romId) {
    return !voltageMonitors.contains(romId.toUpper());
}

bool setHumidity(QSet<QString>& voltageMonitors, const QString& programFolder, const QString& romId,
                 bool humidity) {
    QSet<QString> changed = voltageMonitors;
    if (humidity)
        changed.remove(romId.toUpper());
    else
        changed.insert(romId.toUpper());
    if (!saveVoltageMonitors(programFolder, changed))
        return false;
    voltageMonitors = std::move(changed);
    return true;
}

} // namespace quentaris
