#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <arpa/inet.h>
#include <array>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quentaris::testing {

// A mosquitto broker of the test's own on 127.0.0.1 at a port that was free, with its
// configuration (password file, certificates) in a temporary folder; stopped when this goes away.
// It admits anonymous clients, and the users added, each with their password only. Users check what
// start() and addUser() return.
class MosquittoBroker {
public:
    MosquittoBroker() {
        const std::array<quint16, 2> ports = freePorts();
        port_ = ports[0];
        tlsPort_ = ports[1];
    }
    ~MosquittoBroker() { stop(); }
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    quint16 port() const { return port_; }

    // Adds a user to the password file through mosquitto_passwd; takes effect at start().
    bool addUser(const QString& user, const QString& password) {
        if (!dir_.isValid())
            return false;
        const bool first = !QFileInfo::exists(passwordFile());
        QStringList arguments{QStringLiteral("-b")};
        if (first)
            arguments.prepend(QStringLiteral("-c"));
        arguments << passwordFile() << user << password;
        QProcess tool;
        tool.start(QStringLiteral("mosquitto_passwd"), arguments);
        return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit &&
               tool.exitCode() == 0;
    }

    // Adds a TLS listener at tlsPort() whose certificate for 127.0.0.1 is signed by the CA in
    // caFile(), both made here with openssl; takes effect at start().
    bool addTlsListener() {
        if (!dir_.isValid() || tlsPort_ == 0)
            return false;
        const QString subjectAltName = dir_.filePath(QStringLiteral("san.cnf"));
        QFile san(subjectAltName);
        if (!san.open(QIODevice::WriteOnly) || san.write("subjectAltName=IP:127.0.0.1\n") < 0)
            return false;
        san.close();
        const QStringList ecKey{
            QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                       QStringList{QStringLiteral("-keyout"), file("ca.key"),
                                   QStringLiteral("-out"), caFile(), QStringLiteral("-days"),
                                   QStringLiteral("2"), QStringLiteral("-subj"),
                                   QStringLiteral("/CN=Quentaris test CA")}) &&
               openssl(QStringList{QStringLiteral("req")} + ecKey +
                       QStringList{QStringLiteral("-keyout"), file("server.key"),
                                   QStringLiteral("-out"), file("server.csr"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}) &&
               openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        file("server.csr"), QStringLiteral("-CA"), caFile(),
                        QStringLiteral("-CAkey"), file("ca.key"), QStringLiteral("-CAcreateserial"),
                        QStringLiteral("-out"), file("server.pem"), QStringLiteral("-days"),
                        QStringLiteral("2"), QStringLiteral("-extfile"), subjectAltName});
    }
    quint16 tlsPort() const { return tlsPort_; }
    QString caFile() const { return file("ca.pem"); }

    // Starts the broker (again at the same port) and waits until it accepts connections.
    bool start() {
        if (!dir_.isValid() || port_ == 0 || running() || !writeConfig())
            return false;
        const QString program = QStandardPaths::findExecutable(
            QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (program.isEmpty())
            return false;
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, {QStringLiteral("-c"), configFile()});
        if (!process_.waitForStarted(10000))
            return false;
        const QDeadlineTimer deadline(10000);
        while (!accepting()) {
            if (!running() || deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    // Ends the broker as a service manager would (SIGTERM): it closes its clients' connections.
    void stop() {
        if (!running())
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
        log_ += process_.readAll();
    }

    bool restart() {
        stop();
        return start();
    }

    bool running() const { return process_.state() != QProcess::NotRunning; }

    // What the broker printed in its finished runs.
    QByteArray log() const { return log_; }

private:
    QString configFile() const { return dir_.filePath(QStringLiteral("mosquitto.conf")); }
    QString passwordFile() const { return dir_.filePath(QStringLiteral("passwords")); }
    QString file(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    static bool openssl(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("openssl"), arguments);
        return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit &&
               tool.exitCode() == 0;
    }

    bool writeConfig() const {
        // Started by root, mosquitto would become the user "mosquitto", who cannot read the
        // files in the test's private folder; it stays the test's user instead.
        const passwd* account = ::getpwuid(::geteuid());
        QByteArray config = QStringLiteral("listener %1 127.0.0.1\n"
                                           "allow_anonymous true\n"
                                           "persistence false\n"
                                           "log_dest stdout\n")
                                .arg(port_)
                                .toUtf8();
        if (account)
            config += QByteArray("user ") + account->pw_name + '\n';
        if (QFileInfo::exists(passwordFile()))
            config += "password_file " + QFile::encodeName(passwordFile()) + '\n';
        if (QFileInfo::exists(file("server.pem")))
            config += QStringLiteral("listener %1 127.0.0.1\n"
                                     "cafile %2\ncertfile %3\nkeyfile %4\n")
                          .arg(QString::number(tlsPort_), caFile(), file("server.pem"),
                               file("server.key"))
                          .toUtf8();
        QFile file(configFile());
        return file.open(QIODevice::WriteOnly) && file.write(config) == config.size();
    }

    // Two ports the kernel hands out and nobody holds at the moment; 0 when none came.
    static std::array<quint16, 2> freePorts() {
        std::array<int, 2> sockets{};
        std::array<quint16, 2> ports{};
        // Both held at once, so that they differ.
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            sockets[i] = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (sockets[i] >= 0 &&
                ::bind(sockets[i], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::getsockname(sockets[i], reinterpret_cast<sockaddr*>(&address), &length) == 0)
                ports[i] = ntohs(address.sin_port);
        }
        for (const int fd : sockets) {
            if (fd >= 0)
                ::close(fd);
        }
        return ports;
    }

    bool accepting() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        const bool accepted =
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return accepted;
    }

    QTemporaryDir dir_;
    quint16 port_ = 0;
    quint16 tlsPort_ = 0;
    QProcess process_;
    QByteArray log_;
};

// One message as a subscriber received it.
struct MqttMessage {
    QString topic;
    QByteArray payload;
};

// mosquitto_sub on `topic` (wildcards allowed) at the broker at `port`: it takes retained
// messages first, then new ones, until it has `count` of them or `seconds` have passed. The
// waits run the event loop, so a publisher in this process goes on working meanwhile.
class MqttSubscription {
public:
    MqttSubscription(quint16 port, const QString& topic, int count, int seconds)
        : seconds_(seconds) {
        // Line-buffered: through a pipe its lines would come only when it ends.
        process_.start(QStringLiteral("stdbuf"),
                       {QStringLiteral("-oL"), QStringLiteral("mosquitto_sub"),
                        QStringLiteral("-d"), QStringLiteral("-v"), QStringLiteral("-h"),
                        QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                        QStringLiteral("-t"), topic, QStringLiteral("-C"), QString::number(count),
                        QStringLiteral("-W"), QString::number(seconds)});
    }
    ~MqttSubscription() {
        process_.kill();
        process_.waitForFinished();
    }

    // Whether the broker has confirmed the subscription: messages published from now on come.
    bool waitSubscribed() {
        return QTest::qWaitFor(
            [this] {
                output_ += process_.readAllStandardOutput();
                return output_.contains("received SUBACK");
            },
            (seconds_ + 5) * 1000);
    }

    // Ends the subscription now; messages() then gives what came until here.
    void end() {
        process_.terminate();
        process_.waitForFinished(5000);
    }

    // The messages received, once mosquitto_sub has ended.
    QList<MqttMessage> messages() {
        if (!QTest::qWaitFor([this] { return process_.state() == QProcess::NotRunning; },
                             (seconds_ + 10) * 1000))
            process_.kill();
        output_ += process_.readAllStandardOutput();
        QList<MqttMessage> received;
        for (const QByteArray& line : output_.split('\n')) {
            // -d adds lines about the protocol's packets.
            const qsizetype space = line.indexOf(' ');
            if (space > 0 && !line.startsWith("Client ") && !line.startsWith("Subscribed "))
                received.append({QString::fromUtf8(line.left(space)), line.mid(space + 1)});
        }
        return received;
    }

private:
    int seconds_;
    QProcess process_;
    QByteArray output_;
};

// mosquitto_pub of one message at QoS 1 to the broker at `port`, as Home Assistant sends a
// command; whether it was delivered to the broker.
inline bool sendMessage(quint16 port, const QString& topic, const QByteArray& payload,
                        bool retained = false) {
    QStringList arguments{QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("-p"), QString::number(port),
                          QStringLiteral("-q"), QStringLiteral("1"),
                          QStringLiteral("-t"), topic,
                          QStringLiteral("-m"), QString::fromUtf8(payload)};
    if (retained)
        arguments << QStringLiteral("-r");
    QProcess tool;
    tool.start(QStringLiteral("mosquitto_pub"), arguments);
    return tool.waitForFinished(15000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

// mosquitto_pub of many messages at QoS 1 on one connection, in order (a flood of commands).
inline bool sendMessages(quint16 port, const QString& topic, const QList<QByteArray>& payloads) {
    QProcess tool;
    tool.start(QStringLiteral("mosquitto_pub"),
               {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                QString::number(port), QStringLiteral("-q"), QStringLiteral("1"),
                QStringLiteral("-t"), topic, QStringLiteral("-l")});
    for (const QByteArray& payload : payloads)
        tool.write(payload + '\n');
    tool.closeWriteChannel();
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

// The retained messages (and any that come meanwhile) on `topic`, up to `count`.
inline QList<MqttMessage> retainedMessages(quint16 port, const QString& topic, int count = 1,
                                           int seconds = 5) {
    return MqttSubscription(port, topic, count, seconds).messages();
}

} // namespace quentaris::testing
