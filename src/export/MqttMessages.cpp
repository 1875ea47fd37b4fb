#include "export/MqttMessages.h"

#include "history/SwitchValues.h"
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

// A quantity as a part of an id and a topic level: letters, digits, '_' and '-' only.
QString objectId(QString quantity) {
    for (QChar& c : quantity) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-')
            c = u'_';
    }
    return quantity;
}

// What Home Assistant is told of an entity by the unit of its values.
QList<std::pair<QString, QJsonValue>> entityKind(const QString& unit) {
    const QString measurement = QStringLiteral("measurement");
    const auto measured = [&](const char* deviceClass, const QString& shownUnit) {
        return QList<std::pair<QString, QJsonValue>>{
            {QStringLiteral("device_class"), QString::fromLatin1(deviceClass)},
            {QStringLiteral("unit_of_measurement"), shownUnit},
            {QStringLiteral("state_class"), measurement}};
    };
    if (unit == QString::fromUtf8("\u00B0C"))
        return measured("temperature", unit);
    if (unit == QLatin1String("%RH"))
        return measured("humidity", QStringLiteral("%"));
    if (unit == QLatin1String("V"))
        return measured("voltage", unit);
    // On or off: a binary sensor's payloads.
    if (unit == kStateUnit)
        return {{QStringLiteral("payload_on"), QStringLiteral("1")},
                {QStringLiteral("payload_off"), QStringLiteral("0")}};
    // A count: it only grows, and Home Assistant makes totals of it.
    if (unit.isEmpty())
        return {{QStringLiteral("state_class"), QStringLiteral("total_increasing")}};
    return {{QStringLiteral("unit_of_measurement"), unit},
            {QStringLiteral("state_class"), measurement}};
}

} // namespace

QString availabilityTopic(const QString& busName) {
    return QStringLiteral("quentaris/%1/availability").arg(busName);
}

QString stateTopic(const QString& busName, const QString& romId) {
    return QStringLiteral("quentaris/%1/%2/state").arg(busName, romId);
}

QString commandTopic(const QString& busName, const QString& romId, const QString& quantity) {
    return QStringLiteral("quentaris/%1/%2/%3/set").arg(busName, romId, quantity);
}

QByteArray statePayload(const Reading& reading, const QString& comment) {
    QJsonObject values;
    for (const ReadingValue& value : reading.values)
        values.insert(value.quantity, value.value);
    const QJsonObject state{
        {QStringLiteral("celsius"),
         reading.celsius ? QJsonValue(*reading.celsius) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("values"), values},
        {QStringLiteral("verdict"), verdictWord(reading.verdict)},
        {QStringLiteral("time"),
         QDateTime::fromMSecsSinceEpoch(reading.timeMs, Qt::UTC).toString(Qt::ISODateWithMs)},
        {QStringLiteral("comment"), comment},
    };
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

QList<Discovery> discoveriesOf(const QString& busName, const Reading& reading,
                               const QString& comment, int intervalSeconds, bool writable) {
    const QString& romId = reading.romId;
    const QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{uniqueId(romId)}},
        {QStringLiteral("name"), comment.isEmpty() ? romId : comment},
        {QStringLiteral("model"), familyName(romId)},
        {QStringLiteral("manufacturer"), QStringLiteral("Maxim Integrated (1-Wire)")},
    };
    const QStringList outputs = switchOutputQuantities(romId);
    QList<Discovery> discoveries;
    for (const ValueRow& row : valueRows(reading)) {
        if (row.quantity.isEmpty())
            continue;
        const bool temperature = row.quantity == kTemperatureQuantity;
        const bool state = row.unit == kStateUnit;
        const bool isOutput = outputs.contains(row.quantity);
        const bool asSwitch = writable && isOutput;
        const QString id =
            temperature ? uniqueId(romId) : uniqueId(romId) + u'_' + objectId(row.quantity);
        QJsonObject config{
            {QStringLiteral("unique_id"), id},
            {QStringLiteral("state_topic"), stateTopic(busName, romId)},
            // "None" is Home Assistant's unknown: a power-on 85 °C or a damaged reading is no
            // value.
            // `value_json.values` would be the dict's method in Jinja, hence the subscripts.
            {QStringLiteral("value_template"),
             QStringLiteral("{{ value_json%1 if value_json.verdict == 'checked' else None }}")
                 .arg(temperature
                          ? QStringLiteral(".celsius")
                          : QStringLiteral("['values']['%1']%2")
                                .arg(row.quantity, state ? QStringLiteral(" | int") : QString()))},
            {QStringLiteral("json_attributes_topic"), stateTopic(busName, romId)},
            {QStringLiteral("json_attributes_template"),
             QStringLiteral(
                 "{{ {'verdict': value_json.verdict, 'time': value_json.time} | tojson }}")},
            {QStringLiteral("availability_topic"), availabilityTopic(busName)},
            {QStringLiteral("payload_available"), QString::fromLatin1(kOnline)},
            {QStringLiteral("payload_not_available"), QString::fromLatin1(kOffline)},
            {QStringLiteral("device"), device},
        };
        // The device's main entity is named by the device alone, the others by their quantity.
        config.insert(QStringLiteral("name"),
                      temperature ? QJsonValue(QJsonValue::Null) : QJsonValue(row.quantity));
        QString platform = state ? QStringLiteral("binary_sensor") : QStringLiteral("sensor");
        if (asSwitch) {
            // Its state renders as "1" or "0" as a binary sensor's does; the commands are Home
            // Assistant's defaults. No expiry: the bus's availability tells when it is gone.
            platform = QStringLiteral("switch");
            config.insert(QStringLiteral("state_on"), QStringLiteral("1"));
            config.insert(QStringLiteral("state_off"), QStringLiteral("0"));
            config.insert(QStringLiteral("command_topic"),
                          commandTopic(busName, romId, row.quantity));
            config.insert(QStringLiteral("payload_on"), QString::fromLatin1(kCommandOn));
            config.insert(QStringLiteral("payload_off"), QString::fromLatin1(kCommandOff));
            // Delivered at least once: switching twice to one state does no harm.
            config.insert(QStringLiteral("qos"), 1);
        } else {
            for (const auto& [key, value] : entityKind(row.unit))
                config.insert(key, value);
            if (intervalSeconds > 0)
                config.insert(QStringLiteral("expire_after"),
                              kIntervalsUntilExpired * intervalSeconds);
        }
        const auto configTopic = [&id](const QString& kind) {
            return QStringLiteral("homeassistant/%1/%2/config").arg(kind, id);
        };
        discoveries.append(
            {configTopic(platform), QJsonDocument(config).toJson(QJsonDocument::Compact)});
        // An output announced as the other kind by an earlier run is removed (an empty retained
        // config), or Home Assistant would keep offering a switch nobody listens to.
        if (isOutput)
            discoveries.append(
                {configTopic(asSwitch ? QStringLiteral("binary_sensor") : QStringLiteral("switch")),
                 QByteArray()});
    }
    return discoveries;
}

} // namespace quentaris::mqtt
