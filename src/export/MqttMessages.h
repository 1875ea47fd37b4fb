#pragma once

#include "history/Reading.h"

#include <QByteArray>
#include <QString>

namespace quentaris::mqtt {

// quentaris/<bus>/availability: "online" while connected, "offline" after stop() or as last will.
QString availabilityTopic(const QString& busName);
inline const QByteArray kOnline = QByteArrayLiteral("online");
inline const QByteArray kOffline = QByteArrayLiteral("offline");

// quentaris/<bus>/<ROM id>/state with
// {"celsius": number or null, "verdict": verdictWord, "time": ISO 8601 UTC, "comment": text}.
QString stateTopic(const QString& busName, const QString& romId);
QByteArray statePayload(const Reading& reading, const QString& comment);

// Home Assistant's discovery message of one sensor, on homeassistant/sensor/quentaris_<ROM
// id>/config. Home Assistant shows only a checked reading as a value (any other verdict as
// unknown), the verdict and the reading's time as attributes, and the sensor as unavailable once
// no state came for a few intervals of `intervalSeconds` (never with 0).
QString discoveryTopic(const QString& romId);
QByteArray discoveryPayload(const QString& busName, const QString& romId, const QString& comment,
                            int intervalSeconds);

} // namespace quentaris::mqtt
