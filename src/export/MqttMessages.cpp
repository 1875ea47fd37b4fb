#include "export/MqttMessages.h"

#include "rom/FamilyTable.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quentaris::mqtt {

namespace {

// A state older than this many intervals is gone: a cycle or two may be late or lost.
constexpr int kIntervalsUntilExpired = 3;

QString uniqueId(const QString& romId) {
    return QStringLiteral("quentaris_") + romId;
}

} // namespace

QString availabilityTopic(const QString& busName) {
    return QStringLiteral("quentaris/%1/availability").arg(busName);
}

QString stateTopic(const QString& busName, const QString& romId) {
    return QStringLiteral("quentaris/%1/%2/state").arg(busName, romId);
}

QByteArray statePayload(const Reading& reading, const QString& comment) {
    const QJsonObject state{
        {QStringLiteral("celsius"),
         reading.celsius ? QJsonValue(*reading.celsius) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("verdict"), verdictWord(reading.verdict)},
        {QStringLiteral("time"),
         QDateTime::fromMSecsSinceEpoch(reading.timeMs, Qt::UTC).toString(Qt::ISODateWithMs)},
        {QStringLiteral("comment"), comment},
    };
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

QString discoveryTopic(const QString& romId) {
    return QStringLiteral("homeassistant/sensor/%1/config").arg(uniqueId(romId));
}

QByteArray discoveryPayload(const QString& busName, const QString& romId, const QString& comment,
                            int intervalSeconds) {
    const QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{uniqueId(romId)}},
        {QStringLiteral("name"), comment.isEmpty() ? romId : comment},
        {QStringLiteral("model"), familyName(romId)},
        {QStringLiteral("manufacturer"), QStringLiteral("Maxim Integrated (1-Wire)")},
    };
    QJsonObject config{
        // The device's main entity: Home Assistant names it by the device alone.
        {QStringLiteral("name"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("unique_id"), uniqueId(romId)},
        {QStringLiteral("device_class"), QStringLiteral("temperature")},
        {QStringLiteral("unit_of_measurement"), QString::fromUtf8("\u00B0C")},
        {QStringLiteral("state_class"), QStringLiteral("measurement")},
        {QStringLiteral("state_topic"), stateTopic(busName, romId)},
        // "None" is Home Assistant's unknown: a power-on 85 °C or a damaged reading is no value.
        {QStringLiteral("value_template"),
         QStringLiteral("{{ value_json.celsius if value_json.verdict == 'checked' else None }}")},
        {QStringLiteral("json_attributes_topic"), stateTopic(busName, romId)},
        {QStringLiteral("json_attributes_template"),
         QStringLiteral("{{ {'verdict': value_json.verdict, 'time': value_json.time} | tojson }}")},
        {QStringLiteral("availability_topic"), availabilityTopic(busName)},
        {QStringLiteral("payload_available"), QString::fromLatin1(kOnline)},
        {QStringLiteral("payload_not_available"), QString::fromLatin1(kOffline)},
        {QStringLiteral("device"), device},
    };
    if (intervalSeconds > 0)
        config.insert(QStringLiteral("expire_after"), kIntervalsUntilExpired * intervalSeconds);
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

} // namespace quentaris::mqtt
