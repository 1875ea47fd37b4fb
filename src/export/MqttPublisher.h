#pragma once

#include "export/MqttCommands.h"
#include "history/Reading.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quentaris {

class RetryClock;

// Where and as whom the readings are published. The password is never part of a URL, a
// command line, a log line or an error text.
struct MqttSettings {
    QString host;
    quint16 port = 1883;
    bool tls = false;        // mqtts://
    QString caFile;          // the CA certificate that signs the broker's (mqtts)
    QString user;            // empty: anonymous
    QString password;        // read from a file or the environment by the caller
    QString busName;         // <bus> in quentaris/<bus>/<ROM id>/state
    int intervalSeconds = 0; // of the series: states older than a few are taken as gone
    QString clientId;        // empty: the bus name and a random part, unique per process
    // The outputs of the switches published (DS2413, DS2408) are announced as switches, and
    // their commands are taken: see switchCommanded().
    bool writable = false;
};

// Host, port, TLS and user from "mqtt://[user@]host[:port]" or "mqtts://..."; nullopt with
// `error` set for anything else (a password in the URL is refused, never echoed).
std::optional<MqttSettings> parseMqttUrl(const QString& url, QString& error);

// Publishes each slave's newest reading as a retained JSON state on
// quentaris/<bus>/<ROM id>/state, the bus's availability (online/offline, with a last will) and
// Home Assistant discovery messages. Connects and reconnects in the background with back-off;
// while the broker is away only the newest state per slave is kept and published on return.
// When writable, it subscribes to the command topics of the outputs of the slaves it publishes
// after each connection, and tells each command that passes switchCommandOf(); it subscribes to
// nothing otherwise.
class MqttPublisher : public QObject {
    Q_OBJECT
public:
    // `clock` times the retries; without one the publisher keeps real time of its own.
    explicit MqttPublisher(MqttSettings settings, RetryClock* clock = nullptr,
                           QObject* parent = nullptr);
    ~MqttPublisher() override;

    // Starts connecting; false, with `error`, when the settings cannot work (a CA file that
    // cannot be read, the library refusing them).
    bool start(QString& error);
    // Publishes "offline" and disconnects cleanly.
    void stop();
    bool connected() const;

    // The state of each reading; `commentOf` names the slave in the discovery message.
    void publishReadings(const QList<Reading>& readings,
                         const std::function<QString(const QString& romId)>& commentOf);
    // The state of a reading made between the cycles (a switch's, read back after a command),
    // its slave named as its last cycle named it; nothing for a slave no cycle published.
    void publishReadBack(const Reading& reading);
    // The slave's newest state once more, so that a switch Home Assistant shows as switched
    // returns to it.
    void publishStateAgain(const QString& romId);

Q_SIGNALS:
    void connectedChanged(bool connected);
    // The broker refused us before it ever accepted us (wrong user or password, not authorised):
    // retrying will not help. A refusal after an accepted connection is news and retried.
    void refused(const QString& reason);
    // One line for the operator at each change of the connection: connected, lost, cannot be
    // reached, refused. It names the broker's host and port, never the password.
    void news(const QString& text);
    // A command for an output of a slave published here (only when writable). Commands that
    // are not taken are told through news(), a retained one once per topic.
    void switchCommanded(const mqtt::SwitchCommand& command);

private:
    struct Client;
    std::unique_ptr<Client> client_;
};

} // namespace quentaris
