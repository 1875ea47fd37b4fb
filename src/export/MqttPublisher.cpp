#include "export/MqttPublisher.h"

#include "export/MqttMessages.h"
#include "export/RetryClock.h"
#include "history/SwitchValues.h"
#include "rom/RomIdText.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mosquitto.h>
#include <set>
#include <utility>
#include <vector>

namespace quentaris {

namespace {

using namespace std::chrono_literals;

constexpr int kKeepAliveSeconds = 30;
// The library wants its housekeeping (keep-alive pings, their time-out) about once a second.
constexpr auto kHousekeeping = 1s;
constexpr auto kFirstRetry = 1s;
constexpr auto kLongestRetry = 60s;
// A connection lost sooner than this after the broker accepted it was dropped rather than ended
// by an outage; the back-off goes on growing. So many such drops in a row are told.
constexpr auto kSteadyConnection = 2 * kLongestRetry;
constexpr int kDropsUntilTold = 3;
// Acknowledged delivery, so that stop() knows when everything has reached the broker.
constexpr int kQos = 1;
// How long stop() waits for the broker: connecting, acknowledgements, the disconnect.
constexpr int kStopWaitMs = 3000;
constexpr int kStopPollMs = 100;

// CONNACK codes that no retry changes: protocol version, client id, user name or password,
// not authorised.
bool refusedForGood(int code) {
    return code == 1 || code == 2 || code == 4 || code == 5;
}

bool fitsTopicLevel(const QString& text) {
    return !text.isEmpty() && !text.contains(u'/') && !text.contains(u'+') && !text.contains(u'#');
}

} // namespace

struct MqttPublisher::Client {
    struct Slave {
        QByteArray state;
        QString comment;
        QList<mqtt::Discovery> discovery;
        QList<mqtt::Discovery> announced; // those sent on this connection; empty: none yet
        bool listening = false;           // to its command topics, on this connection
    };

    Client(MqttPublisher& owner, MqttSettings settings, RetryClock* injectedClock)
        : owner(owner), settings(std::move(settings)),
          ownClock(injectedClock ? nullptr : std::make_unique<TimerRetryClock>()),
          clock(injectedClock ? *injectedClock : *ownClock) {
        housekeeping.setInterval(kHousekeeping);
        QObject::connect(&housekeeping, &QTimer::timeout, &owner, [this] {
            mosquitto_loop_misc(mosq);
            settle();
        });
    }
    ~Client() { stop(false); }

    bool start(QString& error);
    void stop(bool notify);
    void publishReadings(const QList<Reading>& readings,
                         const std::function<QString(const QString&)>& commentOf);
    void publishReadBack(const Reading& reading);
    void publishStateAgain(const QString& romId);

    // After every call into the library: handles what its callbacks recorded, watches its
    // current socket and schedules a reconnect when the connection is gone.
    void settle();
    // Handles the recorded CONNACKs; the refusal's text when the broker refused for good, which
    // it does only before it ever accepted us: a refusal after that (a password changed on the
    // broker) is told once and retried with the back-off, as the next try may be let in.
    QString takeConnacks();
    void watch(int socket);
    // Keeps why a call into the library failed, for the next line told.
    void noteResult(int result);
    void tell(const QString& text) { Q_EMIT owner.news(text); }
    QString brokerName() const {
        return QStringLiteral("%1:%2").arg(settings.host).arg(settings.port);
    }
    QString becauseOfLastError() const;
    void announceAll();
    void sendSlave(const QString& romId, Slave& slave);
    void publish(const QString& topic, const QByteArray& payload);
    // The connection is gone: what was sent on it is to be sent again on the next.
    void forgetConnection();
    // Tells the commands received since the last call, or why they are not taken.
    void takeCommands();

    static void onConnect(mosquitto*, void* self, int code) {
        static_cast<Client*>(self)->connacks.push_back(code);
    }
    static void onPublish(mosquitto*, void* self, int mid) {
        static_cast<Client*>(self)->unacknowledged.erase(mid);
    }
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message) {
        const QByteArray payload(static_cast<const char*>(message->payload),
                                 std::min<qsizetype>(message->payloadlen, mqtt::kKeptPayload));
        static_cast<Client*>(self)->received.push_back(
            {QString::fromUtf8(message->topic), payload, message->payloadlen, message->retain});
    }

    MqttPublisher& owner;
    const MqttSettings settings;
    const std::unique_ptr<RetryClock> ownClock;
    RetryClock& clock;
    mosquitto* mosq = nullptr;
    QTimer housekeeping;
    std::chrono::seconds nextRetry = kFirstRetry;
    QSocketNotifier* reader = nullptr;
    QSocketNotifier* writer = nullptr;
    int watched = -1;
    bool isConnected = false;
    QString clientId;
    RetryClock::Duration connectedAt{};
    int shortConnections = 0;   // in a row
    bool keepsDropping = false; // told; the single changes of the drops are not
    bool everAccepted = false;
    bool refused = false;
    bool refusalTold = false;
    // The connection's being down was told; the failed retries that follow are not news.
    bool downTold = false;
    QString lastError;
    std::vector<int> connacks;
    std::set<int> unacknowledged;
    std::vector<mqtt::ReceivedMessage> received;
    std::set<QString> retainedTold; // the command topics whose retained message was told
    // The newest state of every slave seen: all that is kept while the broker is away.
    std::map<QString, Slave> slaves;
};

bool MqttPublisher::Client::start(QString& error) {
    if (mosq) {
        error = QStringLiteral("MQTT: the publisher is already started");
        return false;
    }
    if (settings.host.isEmpty()) {
        error = QStringLiteral("MQTT: no broker host");
        return false;
    }
    if (!fitsTopicLevel(settings.busName)) {
        error = QStringLiteral("MQTT: the bus name must be a non-empty topic level without / + #");
        return false;
    }
    if (settings.tls && !settings.caFile.isEmpty() && !QFileInfo(settings.caFile).isReadable()) {
        error = QStringLiteral("MQTT: cannot read the CA file %1").arg(settings.caFile);
        return false;
    }

    static const int libraryReady = mosquitto_lib_init();
    if (libraryReady != MOSQ_ERR_SUCCESS) {
        error = QStringLiteral("MQTT: the library does not start");
        return false;
    }
    // Unique, or two publishers of one bus name (two hosts called raspberrypi, each with a
    // COM1) would take the connection from each other again and again.
    clientId = settings.clientId.isEmpty()
                   ? QStringLiteral("quentaris-%1-%2")
                         .arg(settings.busName)
                         .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))
                   : settings.clientId;
    mosq = mosquitto_new(clientId.toUtf8().constData(), true, this);
    if (!mosq) {
        error = QStringLiteral("MQTT: the library cannot make a client");
        return false;
    }
    mosquitto_connect_callback_set(mosq, onConnect);
    mosquitto_publish_callback_set(mosq, onPublish);
    mosquitto_message_callback_set(mosq, onMessage);

    int rc = MOSQ_ERR_SUCCESS;
    if (!settings.user.isEmpty()) {
        const QByteArray password = settings.password.toUtf8();
        rc = mosquitto_username_pw_set(mosq, settings.user.toUtf8().constData(),
                                       password.isEmpty() ? nullptr : password.constData());
    }
    const QByteArray willTopic = mqtt::availabilityTopic(settings.busName).toUtf8();
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_will_set(mosq, willTopic.constData(), int(mqtt::kOffline.size()),
                                mqtt::kOffline.constData(), kQos, true);
    if (rc == MOSQ_ERR_SUCCESS && settings.tls) {
        if (settings.caFile.isEmpty()) {
            rc = mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        } else {
            rc = mosquitto_tls_set(mosq, settings.caFile.toUtf8().constData(), nullptr, nullptr,
                                   nullptr, nullptr);
        }
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        error = QStringLiteral("MQTT: the library refuses the settings: %1")
                    .arg(QString::fromUtf8(mosquitto_strerror(rc)));
        mosquitto_destroy(mosq);
        mosq = nullptr;
        return false;
    }

    everAccepted = false;
    shortConnections = 0;
    keepsDropping = false;
    refused = false;
    refusalTold = false;
    nextRetry = kFirstRetry;
    housekeeping.start();
    downTold = false;
    lastError.clear();
    // A broker that cannot be reached yet is retried with back-off by settle().
    noteResult(mosquitto_connect_async(mosq, settings.host.toUtf8().constData(), settings.port,
                                       kKeepAliveSeconds));
    settle();
    return true;
}

QString MqttPublisher::Client::takeConnacks() {
    QString refusal;
    const std::vector<int> codes = std::exchange(connacks, {});
    for (const int code : codes) {
        if (code == 0) {
            isConnected = true;
            everAccepted = true;
            refusalTold = false;
            connectedAt = clock.now();
            announceAll();
        } else if (refusedForGood(code)) {
            const QString text =
                QStringLiteral("MQTT: the broker %1 refused the connection%2: %3")
                    .arg(brokerName(),
                         settings.user.isEmpty() ? QString()
                                                 : QStringLiteral(" as ") + settings.user,
                         QString::fromUtf8(mosquitto_connack_string(code)));
            if (!everAccepted) {
                refused = true;
                refusal = text;
            } else if (!refusalTold) {
                refusalTold = true;
                downTold = true;
                tell(text + QStringLiteral("; trying again"));
            }
        }
    }
    return refusal;
}

void MqttPublisher::Client::settle() {
    const bool wasConnected = isConnected;
    const QString refusal = takeConnacks();
    const bool cameUp = isConnected && !wasConnected;

    const int socket = mosquitto_socket(mosq);
    watch(socket);
    bool wentDown = false;
    bool droppedAgain = false;
    if (socket < 0) {
        if (isConnected) {
            isConnected = false;
            wentDown = true;
            if (clock.now() - connectedAt < kSteadyConnection) {
                droppedAgain = ++shortConnections == kDropsUntilTold;
            } else {
                shortConnections = 0;
                nextRetry = kFirstRetry;
            }
            forgetConnection();
        }
        if (!refused && !clock.scheduled()) {
            clock.schedule(nextRetry, [this] {
                noteResult(mosquitto_reconnect_async(mosq));
                settle();
            });
            nextRetry = std::min(nextRetry * 2, std::chrono::seconds(kLongestRetry));
        }
    }
    if (cameUp) {
        downTold = false;
        lastError.clear();
        if (!keepsDropping)
            tell(QStringLiteral("MQTT: connected to the broker %1 as %2")
                     .arg(brokerName(), clientId));
    }
    if (keepsDropping && isConnected && clock.now() - connectedAt >= kSteadyConnection) {
        keepsDropping = false;
        shortConnections = 0;
        tell(QStringLiteral("MQTT: the connection to the broker %1 holds again").arg(brokerName()));
    }
    if (droppedAgain) {
        keepsDropping = true;
        downTold = true;
        tell(QStringLiteral("MQTT: the broker %1 keeps dropping the connection soon after "
                            "accepting it (%2 times in a row; another client with the id %3?); "
                            "trying again, with longer waits")
                 .arg(brokerName())
                 .arg(kDropsUntilTold)
                 .arg(clientId));
    } else if (wentDown) {
        downTold = true;
        if (!keepsDropping)
            tell(QStringLiteral("MQTT: lost the connection to the broker %1%2; trying again")
                     .arg(brokerName(), becauseOfLastError()));
    } else if (socket < 0 && !isConnected && !refused && !downTold) {
        downTold = true;
        tell(QStringLiteral("MQTT: cannot reach the broker %1%2; trying again")
                 .arg(brokerName(), becauseOfLastError()));
    }
    if (!refusal.isEmpty()) {
        housekeeping.stop();
        Q_EMIT owner.refused(refusal);
    }
    if (cameUp)
        Q_EMIT owner.connectedChanged(true);
    if (wentDown)
        Q_EMIT owner.connectedChanged(false);
    takeCommands();
}

void MqttPublisher::Client::forgetConnection() {
    unacknowledged.clear();
    for (auto& entry : slaves) {
        entry.second.announced.clear();
        entry.second.listening = false;
    }
}

void MqttPublisher::Client::takeCommands() {
    if (received.empty())
        return;
    QSet<QString> watched;
    for (const auto& entry : slaves)
        watched.insert(entry.first);
    // Taken first: a receiver may run the event loop, and more may come meanwhile.
    for (const mqtt::ReceivedMessage& message : std::exchange(received, {})) {
        const std::variant<mqtt::SwitchCommand, QString> command =
            mqtt::switchCommandOf(settings.busName, message, watched);
        if (const auto* taken = std::get_if<mqtt::SwitchCommand>(&command))
            Q_EMIT owner.switchCommanded(*taken);
        // The broker replays a retained message at every connection: told once.
        else if (!message.retained || retainedTold.insert(message.topic).second)
            tell(std::get<QString>(command));
    }
}

void MqttPublisher::Client::noteResult(int result) {
    const int error = errno;
    if (result == MOSQ_ERR_ERRNO)
        lastError = QString::fromLocal8Bit(std::strerror(error));
    else if (result != MOSQ_ERR_SUCCESS)
        lastError = QString::fromUtf8(mosquitto_strerror(result));
}

QString MqttPublisher::Client::becauseOfLastError() const {
    QString reason = lastError;
    if (reason.endsWith(u'.'))
        reason.chop(1);
    return reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason);
}

void MqttPublisher::Client::watch(int socket) {
    if (socket != watched) {
        // The library closed the old socket; a notifier must not outlive its descriptor's use,
        // and it may be the one whose signal is running now.
        for (QSocketNotifier* notifier : {reader, writer}) {
            if (notifier) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
        }
        reader = writer = nullptr;
        watched = socket;
        if (socket >= 0) {
            reader = new QSocketNotifier(socket, QSocketNotifier::Read, &owner);
            QObject::connect(reader, &QSocketNotifier::activated, &owner, [this] {
                noteResult(mosquitto_loop_read(mosq, 1));
                settle();
            });
            writer = new QSocketNotifier(socket, QSocketNotifier::Write, &owner);
            QObject::connect(writer, &QSocketNotifier::activated, &owner, [this] {
                noteResult(mosquitto_loop_write(mosq, 1));
                settle();
            });
        }
    }
    if (writer)
        writer->setEnabled(mosquitto_want_write(mosq));
}

void MqttPublisher::Client::publish(const QString& topic, const QByteArray& payload) {
    int mid = 0;
    if (mosquitto_publish(mosq, &mid, topic.toUtf8().constData(), int(payload.size()),
                          payload.constData(), kQos, true) == MOSQ_ERR_SUCCESS)
        unacknowledged.insert(mid);
}

void MqttPublisher::Client::sendSlave(const QString& romId, Slave& slave) {
    if (slave.announced != slave.discovery) {
        for (const mqtt::Discovery& discovery : slave.discovery)
            publish(discovery.topic, discovery.payload);
        slave.announced = slave.discovery;
    }
    publish(mqtt::stateTopic(settings.busName, romId), slave.state);
    if (settings.writable && !slave.listening) {
        for (const QString& output : switchOutputQuantities(romId))
            mosquitto_subscribe(
                mosq, nullptr,
                mqtt::commandTopic(settings.busName, romId, output).toUtf8().constData(), kQos);
        slave.listening = true;
    }
}

void MqttPublisher::Client::announceAll() {
    publish(mqtt::availabilityTopic(settings.busName), mqtt::kOnline);
    // Every slave's newest state again: a restarted broker may have lost its retained ones.
    for (auto& [romId, slave] : slaves)
        sendSlave(romId, slave);
}

void MqttPublisher::Client::publishReadings(
    const QList<Reading>& readings, const std::function<QString(const QString&)>& commentOf) {
    for (const Reading& reading : readings) {
        // Only a real ROM id text is safe as a topic level.
        if (!romCodeOf(reading.romId))
            continue;
        const QString comment = commentOf ? commentOf(reading.romId) : QString();
        Slave& slave = slaves[reading.romId];
        slave.state = mqtt::statePayload(reading, comment);
        slave.comment = comment;
        // A failed reading names no values: the entities stay as the last good one named them.
        if (QList<mqtt::Discovery> discoveries = mqtt::discoveriesOf(
                settings.busName, reading, comment, settings.intervalSeconds, settings.writable);
            !discoveries.isEmpty())
            slave.discovery = std::move(discoveries);
        if (isConnected)
            sendSlave(reading.romId, slave);
    }
    if (mosq)
        settle();
}

void MqttPublisher::Client::publishReadBack(const Reading& reading) {
    const auto found = slaves.find(reading.romId);
    if (found == slaves.end())
        return;
    found->second.state = mqtt::statePayload(reading, found->second.comment);
    publishStateAgain(reading.romId);
}

void MqttPublisher::Client::publishStateAgain(const QString& romId) {
    const auto found = slaves.find(romId);
    if (found == slaves.end() || !isConnected)
        return;
    publish(mqtt::stateTopic(settings.busName, romId), found->second.state);
    settle();
}

void MqttPublisher::Client::stop(bool notify) {
    if (!mosq)
        return;
    const bool wasConnected = isConnected;
    housekeeping.stop();
    clock.cancel();
    watch(-1);

    // Driven here by the library's own loop: the caller's event loop may not run again.
    const QDeadlineTimer deadline(kStopWaitMs);
    const auto pump = [&] { mosquitto_loop(mosq, kStopPollMs, 1); };
    while (!isConnected && !refused && mosquitto_socket(mosq) >= 0 && !deadline.hasExpired()) {
        pump();
        takeConnacks();
    }
    if (isConnected) {
        publish(mqtt::availabilityTopic(settings.busName), mqtt::kOffline);
        while (!unacknowledged.empty() && mosquitto_socket(mosq) >= 0 && !deadline.hasExpired())
            pump();
    }
    // The library closes the socket once DISCONNECT is written.
    mosquitto_disconnect(mosq);
    while (mosquitto_socket(mosq) >= 0 && mosquitto_want_write(mosq) && !deadline.hasExpired())
        pump();
    mosquitto_destroy(mosq);
    mosq = nullptr;
    isConnected = false;
    connacks.clear();
    received.clear();
    forgetConnection();
    if (wasConnected && notify)
        Q_EMIT owner.connectedChanged(false);
}

MqttPublisher::MqttPublisher(MqttSettings settings, RetryClock* clock, QObject* parent)
    : QObject(parent), client_(std::make_unique<Client>(*this, std::move(settings), clock)) {}

MqttPublisher::~MqttPublisher() = default;

bool MqttPublisher::start(QString& error) {
    return client_->start(error);
}

void MqttPublisher::stop() {
    client_->stop(true);
}

void MqttPublisher::publishReadBack(const Reading& reading) {
    client_->publishReadBack(reading);
}

void MqttPublisher::publishStateAgain(const QString& romId) {
    client_->publishStateAgain(romId);
}

bool MqttPublisher::connected() const {
    return client_->isConnected;
}

void MqttPublisher::publishReadings(const QList<Reading>& readings,
                                    const std::function<QString(const QString&)>& commentOf) {
    client_->publishReadings(readings, commentOf);
}

} // namespace quentaris
