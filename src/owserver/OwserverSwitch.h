#pragma once

#include "owserver/ListenAddress.h"
#include "owserver/OwServer.h"

#include <QObject>

namespace quentaris {
struct Station;
class MeasuringSeries;
} // namespace quentaris

namespace quentaris::owserver {

// The windowed program's owserver: read-only on one address (127.0.0.1:4304 unless set),
// started and stopped by the user, answering from the program's measuring series while it runs.
// Bus failures are told to the station's user once per outage, as the series tells them.
class OwserverSwitch : public QObject {
    Q_OBJECT
public:
    OwserverSwitch(Station& station, MeasuringSeries& series, QObject* parent = nullptr);

    void setAddress(const ListenAddress& address) { address_ = address; }
    // Starts or stops serving. The message for the user when it could not start, else empty.
    QString setServing(bool serving);
    bool serving() const { return server_.isListening(); }
    // What the main caption adds while serving: "  owserver 127.0.0.1:4304"; empty otherwise.
    QString caption() const;
    OwServer& server() { return server_; }

Q_SIGNALS:
    void servingChanged(bool serving);

private:
    OwServer server_;
    ListenAddress address_;
};

} // namespace quentaris::owserver
