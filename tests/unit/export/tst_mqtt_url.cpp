#include "export/MqttPublisher.h"

#include <QTest>

using namespace quentaris;

class TestMqttUrl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
};

void TestMqttUrl::accepted_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("user");

    QTest::newRow("mqtt, default port") << "mqtt://broker.lan"
                                        << "broker.lan" << 1883 << false << "";
    QTest::newRow("mqtts, default port") << "mqtts://broker.lan"
                                         << "broker.lan" << 8883 << true << "";
    QTest::newRow("port given") << "mqtt://10.0.0.7:1884"
                                << "10.0.0.7" << 1884 << false << "";
    QTest::newRow("mqtts, port given") << "mqtts://broker:443"
                                       << "broker" << 443 << true << "";
    QTest::newRow("user") << "mqtt://alice@broker:1885"
                          << "broker" << 1885 << false << "alice";
    QTest::newRow("user, mqtts") << "mqtts://alice@broker"
                                 << "broker" << 8883 << true << "alice";
    QTest::newRow("user with an encoded @") << "mqtt://alice%40home@broker"
                                            << "broker" << 1883 << false << "alice@home";
    QTest::newRow("IPv6 loopback") << "mqtt://[::1]"
                                   << "::1" << 1883 << false << "";
    QTest::newRow("IPv6 with port") << "mqtts://[fe80::1]:9883"
                                    << "fe80::1" << 9883 << true << "";
    QTest::newRow("scheme in capitals") << "MQTT://broker"
                                        << "broker" << 1883 << false << "";
    QTest::newRow("a trailing slash") << "mqtt://broker/"
                                      << "broker" << 1883 << false << "";
    QTest::newRow("highest port") << "mqtt://broker:65535"
                                  << "broker" << 65535 << false << "";
}

void TestMqttUrl::accepted() {
    QFETCH(QString, url);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, tls);
    QFETCH(QString, user);

    QString error = QStringLiteral("left from before");
    const std::optional<MqttSettings> settings = parseMqttUrl(url, error);
    QVERIFY2(settings, qPrintable(error));
    QCOMPARE(settings->host, host);
    QCOMPARE(settings->port, port);
    QCOMPARE(settings->tls, tls);
    QCOMPARE(settings->user, user);
    QVERIFY(settings->password.isEmpty());
    QVERIFY(error.isEmpty());
}

void TestMqttUrl::refused_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("secret"); // what the error text must not contain; empty: nothing
    QTest::addColumn<QString>("says");   // a piece the error text names

    QTest::newRow("empty") << ""
                           << ""
                           << "mqtt://";
    QTest::newRow("no scheme") << "broker:1883"
                               << ""
                               << "mqtt://";
    QTest::newRow("another scheme") << "http://broker"
                                    << ""
                                    << "mqtt://";
    QTest::newRow("websocket scheme") << "ws://broker"
                                      << ""
                                      << "mqtt://";
    QTest::newRow("no host") << "mqtt://"
                             << ""
                             << "host";
    QTest::newRow("port without host") << "mqtt://:1883"
                                       << ""
                                       << "host";
    QTest::newRow("port 0") << "mqtt://broker:0"
                            << ""
                            << "port";
    QTest::newRow("port too high") << "mqtt://broker:65536"
                                   << ""
                                   << "mqtt";
    QTest::newRow("port not a number") << "mqtt://broker:abc"
                                       << ""
                                       << "mqtt";
    QTest::newRow("a path") << "mqtt://broker/quentaris"
                            << ""
                            << "host[:port]";
    QTest::newRow("a query") << "mqtt://broker?x=1"
                             << ""
                             << "host[:port]";
    QTest::newRow("a fragment") << "mqtt://broker#top"
                                << ""
                                << "host[:port]";
    QTest::newRow("empty user") << "mqtt://@broker"
                                << ""
                                << "user";
    QTest::newRow("space in the host") << "mqtt://bro ker"
                                       << ""
                                       << "mqtt";
    QTest::newRow("unclosed IPv6") << "mqtt://[::1"
                                   << ""
                                   << "mqtt";
    QTest::newRow("user and password") << "mqtt://alice:s3cr3t-pw@broker"
                                       << "s3cr3t-pw"
                                       << "password";
    QTest::newRow("password, mqtts") << "mqtts://alice:s3cr3t-pw@broker:8883"
                                     << "s3cr3t-pw"
                                     << "password";
    QTest::newRow("empty password") << "mqtt://alice:@broker"
                                    << ""
                                    << "password";
    QTest::newRow("password without user") << "mqtt://:s3cr3t-pw@broker"
                                           << "s3cr3t-pw"
                                           << "password";
    QTest::newRow("password holding a slash") << "mqtt://alice:s3c/r3t@broker"
                                              << "s3c/r3t"
                                              << "password";
    QTest::newRow("password holding an @") << "mqtt://alice:s3c@r3t@broker"
                                           << "s3c@r3t"
                                           << "password";
    QTest::newRow("password holding a ?") << "mqtt://alice:s3c?r3t@broker"
                                          << "s3c?r3t"
                                          << "password";
}

void TestMqttUrl::refused() {
    QFETCH(QString, url);
    QFETCH(QString, secret);
    QFETCH(QString, says);

    QString error;
    QVERIFY(!parseMqttUrl(url, error));
    QVERIFY2(error.contains(says), qPrintable(error));
    if (!secret.isEmpty()) {
        QVERIFY2(!error.contains(secret), "the error text shows the password");
        // Nor any piece of it a reader could join up.
        QVERIFY(!error.contains(secret.left(4)));
    }
}

QTEST_GUILESS_MAIN(TestMqttUrl)
#include "tst_mqtt_url.moc"
