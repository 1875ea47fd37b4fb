#pragma once

#include "export/MqttPublisher.h"

#include <optional>

namespace quentaris::cli {

struct CliOptions;

// The publisher's settings from --mqtt, --name, --mqtt-user, --mqtt-cafile and --writable, the
// password from --mqtt-password-file (its first line) or else QUENTARIS_MQTT_PASSWORD.
// `defaultBusName` is used without --name. Nullopt with `error` set, which never holds the
// password.
std::optional<MqttSettings> mqttSettingsOf(const CliOptions& options, const QString& defaultBusName,
                                           QString& error);

} // namespace quentaris::cli
