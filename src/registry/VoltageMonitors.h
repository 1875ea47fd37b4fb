#pragma once

#include <QSet>
#include <QString>

namespace quentaris {

// The DS2438s that carry no humidity sensor on VAD, only a voltage: a humidity computed from
// their VAD would mean nothing, so their readings have none. Kept in
// "<program folder>/QUENTARIS-SPANNUNG.txt", one ROM id text per line (CR LF, as every file of
// the program).
QString voltageMonitorsPath(const QString& programFolder);

// The ROM ids the file names, in upper case; none when there is no file or it cannot be read.
// Lines that are no ROM id of a DS2438 are passed over.
QSet<QString> readVoltageMonitors(const QString& programFolder);
// Replaces the file by `romIds`, sorted, through a temporary file; false when it could not be
// written (the old file stays whole).
bool saveVoltageMonitors(const QString& programFolder, const QSet<QString>& romIds);

// Whether the DS2438 `romId` gives a humidity, `voltageMonitors` not naming it.
bool givesHumidity(const QSet<QString>& voltageMonitors, const QString& romId);
// Turns the humidity of the DS2438 `romId` on or off and saves the file at once. False when the
// file could not be written: `voltageMonitors` then stays as it was, as the file does.
bool setHumidity(QSet<QString>& voltageMonitors, const QString& programFolder, const QString& romId,
                 bool humidity);

} // namespace quentaris
