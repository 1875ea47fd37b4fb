#include "export/MqttPublisher.h"

#include <QUrl>

namespace quentaris {

namespace {

// No text here quotes the URL: it may hold a password in a form we failed to spot.
std::optional<MqttSettings> refuse(QString& error, const char* why) {
    error = QStringLiteral("MQTT URL: %1").arg(QLatin1String(why));
    return std::nullopt;
}

} // namespace

std::optional<MqttSettings> parseMqttUrl(const QString& url, QString& error) {
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return refuse(error, "it must start with mqtt:// or mqtts://");
    const QString scheme = url.left(schemeEnd).toLower();
    if (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts"))
        return refuse(error, "it must start with mqtt:// or mqtts://");

    // A host and port never hold '@', so a ':' before the last '@' starts a password, wherever
    // the URL's other parts would end.
    const qsizetype at = url.lastIndexOf(u'@');
    if (at > schemeEnd && url.mid(schemeEnd + 3, at - schemeEnd - 3).contains(u':'))
        return refuse(error, "a password does not belong in the URL; give it in a file or an "
                             "environment variable");

    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return refuse(error, "it is not of the form mqtt[s]://[user@]host[:port]");
    if (parsed.host().isEmpty())
        return refuse(error, "it names no host");
    if ((!parsed.path().isEmpty() && parsed.path() != QLatin1String("/")) || parsed.hasQuery() ||
        parsed.hasFragment())
        return refuse(error, "only [user@]host[:port] may follow the scheme");
    if (at > schemeEnd && parsed.userName().isEmpty())
        return refuse(error, "the user name before '@' is empty");

    MqttSettings settings;
    settings.tls = scheme == QLatin1String("mqtts");
    settings.host = parsed.host();
    const int port = parsed.port(settings.tls ? 8883 : 1883);
    if (port <= 0 || port > 65535)
        return refuse(error, "the port must be a number from 1 to 65535");
    settings.port = static_cast<quint16>(port);
    settings.user = parsed.userName();
    error.clear();
    return settings;
}

} // namespace quentaris
