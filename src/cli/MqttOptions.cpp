#include "cli/MqttOptions.h"

#include "cli/CliOptions.h"

#include <QFile>

namespace quentaris::cli {

namespace {

constexpr char kPasswordVariable[] = "QUENTARIS_MQTT_PASSWORD";

} // namespace

std::optional<MqttSettings> mqttSettingsOf(const CliOptions& options, const QString& defaultBusName,
                                           QString& error) {
    std::optional<MqttSettings> settings = parseMqttUrl(options.mqttUrl, error);
    if (!settings)
        return std::nullopt;
    settings->busName = options.busName.isEmpty() ? defaultBusName : options.busName;
    if (!options.mqttUser.isEmpty())
        settings->user = options.mqttUser;
    settings->caFile = options.mqttCaFile;
    settings->intervalSeconds = options.intervalSeconds;
    settings->writable = options.writable;
    if (!options.mqttPasswordFile.isEmpty()) {
        QFile file(options.mqttPasswordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read the password file %1: %2")
                        .arg(options.mqttPasswordFile, file.errorString());
            return std::nullopt;
        }
        // The first line without its line end; the file may end without one.
        settings->password =
            QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    } else if (qEnvironmentVariableIsSet(kPasswordVariable)) {
        settings->password = qEnvironmentVariable(kPasswordVariable);
    }
    return settings;
}

} // namespace quentaris::cli
