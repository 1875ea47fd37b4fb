#pragma once

#include "history/Reading.h"

#include <QByteArray>
#include <QString>

namespace quentaris::mqtt {

// quentaris/<bus>/availability: "online" while connected, "offline" after stop() or as last will.
QString availabilityTopic(const QString& busName);
inline const QByteArray kOnline = QByteArrayLiteral("online");
inline const QByteArray kOffline = QByteArrayLiteral("offline");

// quentaris/<bus>/<ROM id>/state with {"celsius": number or null, "values": {quantity: number},
// "verdict": verdictWord, "time": ISO 8601 UTC, "comment": text}; "values" holds what a slave
// measures beside a temperature, empty for a thermometer.
QString stateTopic(const QString& busName, const QString& romId);
QByteArray statePayload(const Reading& reading, const QString& comment);

// quentaris/<bus>/<ROM id>/<quantity>/set: where Home Assistant sends "ON" or "OFF" for a
// switch's output, e.g. quentaris/<bus>/<ROM id>/PIO.A/set.
QString commandTopic(const QString& busName, const QString& romId, const QString& quantity);
inline const QByteArray kCommandOn = QByteArrayLiteral("ON");
inline const QByteArray kCommandOff = QByteArrayLiteral("OFF");

// Home Assistant's discovery message of one entity.
struct Discovery {
    QString topic;
    QByteArray payload;

    bool operator==(const Discovery&) const = default;
};

// The discovery messages of a slave's entities, one per value its reading holds, on
// homeassistant/sensor/quentaris_<ROM id>/config for a temperature (the device's main entity)
// and on homeassistant/sensor/quentaris_<ROM id>_<quantity>/config for the other values: a
// humidity, a voltage, a counter (growing only); a state (a switch's output or pin) is a
// binary sensor, on homeassistant/binary_sensor/quentaris_<ROM id>_<quantity>/config, except a
// DS2413's or DS2408's output when `writable`: a switch on homeassistant/switch/..., which sends
// its commands to commandTopic(); such an output's config of the other kind comes with an empty
// payload, which removes what an earlier run announced. Home
// Assistant shows only a checked reading's values (any other verdict as unknown), the verdict and
// the reading's time as attributes, and the entities as unavailable once no state came for a few
// intervals of `intervalSeconds` (never with 0). None for a reading that holds no value.
QList<Discovery> discoveriesOf(const QString& busName, const Reading& reading,
                               const QString& comment, int intervalSeconds, bool writable = false);

} // namespace quentaris::mqtt
