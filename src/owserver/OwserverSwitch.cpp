#include "owserver/OwserverSwitch.h"

#include "owserver/SeriesReadings.h"
#include "registry/Station.h"

namespace quentaris::owserver {

OwserverSwitch::OwserverSwitch(Station& station, MeasuringSeries& series, QObject* parent)
    : QObject(parent), server_(station, station.messages, false) {
    answerFromSeries(server_, series);
    connect(&server_, &OwServer::listeningChanged, this, &OwserverSwitch::servingChanged);
}

QString OwserverSwitch::setServing(bool serving) {
    if (!serving) {
        server_.close();
        return {};
    }
    if (server_.listen(address_))
        return {};
    if (server_.listenError() == QAbstractSocket::AddressInUseError)
        return QStringLiteral("owserver nicht gestartet: %1 ist von einem anderen Programm belegt")
            .arg(address_.text());
    return QStringLiteral("owserver nicht gestartet: %1 ist nicht verfügbar").arg(address_.text());
}

QString OwserverSwitch::caption() const {
    return serving() ? QStringLiteral("  owserver ") + server_.address().text() : QString();
}

} // namespace quentaris::owserver
