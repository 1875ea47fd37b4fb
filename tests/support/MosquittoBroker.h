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
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quentaris::testing {

// A mosquitto broker of the test's own on 127.0.0.1 at a port that was free, with its
// configuration (and password file) in a temporary folder; stopped when this goes away. It
// admits anonymous clients, and the users added, each with their password only. Users check what
// start() and addUser() return.
class MosquittoBroker {
public:
    MosquittoBroker() : port_(freePort()) {}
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
        QFile file(configFile());
        return file.open(QIODevice::WriteOnly) && file.write(config) == config.size();
    }

    // A port the kernel hands out and nobody holds at the moment; 0 when none came.
    static quint16 freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        quint16 port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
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

// The retained messages (and any that come meanwhile) on `topic`, up to `count`.
inline QList<MqttMessage> retainedMessages(quint16 port, const QString& topic, int count = 1,
                                           int seconds = 5) {
    return MqttSubscription(port, topic, count, seconds).messages();
}

} // namespace quentaris::testing
