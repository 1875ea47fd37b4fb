// The server's connections on a real TCP port in the event loop, the bus simulated: what a
// well-behaved client gets, and that a client sending garbage, too much, too slowly or nothing,
// or going away mid-answer, is dropped alone while the others are served.

#include "OwserverClient.h"
#include "OwserverMessages.h"
#include "SimStation.h"
#include "owserver/OwServer.h"
#include "owserver/Protocol.h"
#include "sim/RomCode.h"

#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

using namespace quentaris;
using namespace quentaris::owserver;
using namespace quentaris::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kPatienceMs = 10000;

QByteArray header(std::initializer_list<qint32> words) {
    return owserverWords(words);
}

QByteArray request(MessageType type, const QByteArray& path, quint32 flags = 0) {
    return owserverRequest(qint32(type), path, flags);
}

struct ServerBench : SimStation {
    RecordingMessages outage;
    OwServer server{station, outage, false};

    explicit ServerBench(const ConnectionLimits& limits = {}) {
        bus().addSensor(sim::romCode(0x28, 1), 21.5);
        server.setLimits(limits);
        if (!server.listen({QHostAddress(QHostAddress::LocalHost), 0}))
            qFatal("cannot listen");
    }
    // Whether a new client still gets its answer.
    bool serves() {
        OwserverClient client(server.address());
        client.send(request(MessageType::Read, "/28.010000000000/family"));
        const std::optional<OwserverMessage> answer = client.answer();
        return answer && answer->payload == "28";
    }
};

ConnectionLimits shortLimits() {
    ConnectionLimits limits;
    limits.firstRequest = 300ms;
    limits.wholeRequest = 300ms;
    limits.idle = 300ms;
    limits.keepAlive = 100ms;
    return limits;
}

} // namespace

class OwserverConnectionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersAndCloses();
    void persistentConnectionTakesRequestsInTurn();
    void keepAliveWhileTheBusIsBusy();
    void badClientsAreDroppedAlone_data();
    void badClientsAreDroppedAlone();
    void clientGoneBeforeItsAnswer();
    void clientGoneWhileItsAnswerWaitsSparesTheBus();
    void clientTakingNoAnswersIsDropped();
    void idlePersistentConnectionsMakeRoom();
    void connectionsBeyondTheLimitAreClosed();
    void anAddressInUseIsRefused();
    void listenAddresses_data();
    void listenAddresses();
};

void OwserverConnectionsTest::answersAndCloses() {
    ServerBench bench;
    OwserverClient client(bench.server.address());
    client.send(request(MessageType::Read, "/28.010000000000/temperature", 0x102));
    const std::optional<OwserverMessage> answer = client.answer();
    QVERIFY(answer);
    QCOMPARE(answer->status, 12);
    QCOMPARE(answer->flags, 0x102U);
    QCOMPARE(answer->payload, QByteArray("        21.5"));
    // Without persistence the server closes once the answer is out.
    QVERIFY(client.closedWithin(kPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return bench.server.connectionCount() == 0; }, kPatienceMs));
}

void OwserverConnectionsTest::persistentConnectionTakesRequestsInTurn() {
    ServerBench bench;
    OwserverClient client(bench.server.address());
    // Sent at once, answered in turn: the second waits in the socket until the first is done.
    client.send(request(MessageType::Read, "/28.010000000000/family", flag::kPersistent) +
                request(MessageType::Dir, "/", flag::kPersistent) +
                request(MessageType::Nop, "/", flag::kPersistent));
    std::optional<OwserverMessage> answer = client.answer();
    QVERIFY(answer);
    QCOMPARE(answer->payload, QByteArray("28"));
    QCOMPARE(answer->flags, quint32(flag::kPersistent));
    answer = client.answer();
    QVERIFY(answer);
    QCOMPARE(answer->payload, QByteArray("/28.010000000000\0", 17));
    answer = client.answer();
    QVERIFY(answer && answer->payloadLength == 0); // the listing's end
    answer = client.answer();
    QVERIFY(answer && answer->status == 0 && answer->payloadLength == 0);
    QVERIFY(!client.closedWithin(200));
    client.send(request(MessageType::Read, "/28.010000000000/crc8"));
    answer = client.answer();
    QVERIFY(answer);
    QCOMPARE(answer->payload, QByteArray("29"));
    QVERIFY(client.closedWithin(kPatienceMs));
}

void OwserverConnectionsTest::keepAliveWhileTheBusIsBusy() {
    ServerBench bench(shortLimits());
    OwserverClient client(bench.server.address());
    std::optional<OwserverMessage> first;
    int keepAlives = 0;
    // The window's buttons hold the bus for a while; the client is told to wait, then answered.
    bench.station.gate.run([&] {
        client.send(request(MessageType::Read, "/28.010000000000/temperature"));
        for (first = client.next(); first && first->payloadLength < 0; first = client.next()) {
            if (++keepAlives == 3)
                break;
        }
    });
    QCOMPARE(keepAlives, 3);
    const std::optional<OwserverMessage> answer = client.answer();
    QVERIFY(answer);
    QCOMPARE(answer->payload, QByteArray("        21.5"));
}

void OwserverConnectionsTest::badClientsAreDroppedAlone_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("trickleMs");
    QTest::newRow("a negative payload") << header({0, -5, 2, 0, 0, 0}) << 0;
    QTest::newRow("a header announcing a gigabyte")
        << header({0, 1 << 30, 2, 0, 65536, 0}) + QByteArray(1000, '/') << 0;
    QTest::newRow("a path of megabytes")
        << header({0, 4 << 20, 2, 0, 65536, 0}) + QByteArray(64 * 1024, 'x') << 0;
    QTest::newRow("garbage") << QByteArray(200, '\xff') << 0;
    QTest::newRow("nothing at all") << QByteArray() << 0;
    QTest::newRow("half a header") << header({0, 2, 2}) << 0;
    QTest::newRow("half a payload") << header({0, 100, 2, 0, 65536, 0}) + "/28.01" << 0;
    QTest::newRow("a byte every 100 ms")
        << request(MessageType::Read, "/28.010000000000/family") << 100;
}

void OwserverConnectionsTest::badClientsAreDroppedAlone() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, trickleMs);
    ServerBench bench(shortLimits());
    OwserverClient bad(bench.server.address());
    if (trickleMs == 0) {
        bad.send(bytes);
    } else {
        // Slower than the request's whole time allows, though each byte comes soon after the last.
        for (qsizetype index = 0; index < bytes.size() && !bad.closedWithin(trickleMs); ++index)
            bad.send(bytes.mid(index, 1));
    }
    QVERIFY(bad.closedWithin(kPatienceMs));
    QVERIFY(bench.serves());
    QVERIFY(QTest::qWaitFor([&] { return bench.server.connectionCount() == 0; }, kPatienceMs));
}

void OwserverConnectionsTest::clientGoneBeforeItsAnswer() {
    ServerBench bench;
    {
        OwserverClient gone(bench.server.address());
        bench.station.gate.run([&] {
            gone.send(request(MessageType::Read, "/uncached/28.010000000000/temperature"));
            QTest::qWait(100);
            gone.abort();
            QTest::qWait(100);
        });
    }
    QVERIFY(QTest::qWaitFor([&] { return bench.server.connectionCount() == 0; }, kPatienceMs));
    QVERIFY(bench.serves());
}

void OwserverConnectionsTest::clientGoneWhileItsAnswerWaitsSparesTheBus() {
    ServerBench bench;
    {
        OwserverClient gone(bench.server.address());
        bench.station.gate.run([&] {
            gone.send(request(MessageType::Read, "/uncached/28.010000000000/temperature"));
            QVERIFY(QTest::qWaitFor([&] { return bench.station.gate.waitingCount() == 1; },
                                    kPatienceMs));
            gone.abort();
            QVERIFY(
                QTest::qWaitFor([&] { return bench.server.connectionCount() == 0; }, kPatienceMs));
        });
    }
    bench.device.clearFrames();
    QVERIFY(QTest::qWaitFor([&] { return !bench.station.gate.busy(); }, kPatienceMs));
    // Its turn came and did nothing: no conversion, no reading.
    QCOMPARE(bench.device.frames().size(), 0);
    QVERIFY(bench.serves());
}

void OwserverConnectionsTest::clientTakingNoAnswersIsDropped() {
    ConnectionLimits limits; // a long idle time: only the answers it leaves may end it
    limits.unsentLimit = 64 * 1024;
    ServerBench bench(limits);
    // Many devices, so that each small DIR request is answered by a kilobyte or more.
    for (int index = 2; index <= 32; ++index)
        bench.bus().addSensor(sim::romCode(0x28, index), 20.0);
    OwserverClient greedy(bench.server.address());
    greedy.stopReading();
    const QByteArray batch = request(MessageType::Dir, "/", flag::kPersistent).repeated(1000);
    // Up to some 50 MB of answers, more than the kernel's buffers on both ends hold.
    for (int sent = 0; sent < 40 && bench.server.connectionCount() > 0; ++sent) {
        greedy.send(batch);
        QTest::qWait(20);
    }
    QVERIFY(QTest::qWaitFor([&] { return bench.server.connectionCount() == 0; }, kPatienceMs));
    QVERIFY(bench.serves());
}

void OwserverConnectionsTest::idlePersistentConnectionsMakeRoom() {
    ConnectionLimits limits; // ten seconds for a first request: only the idle time may end them
    limits.idle = 3s;
    ServerBench bench(limits);
    std::vector<std::unique_ptr<OwserverClient>> clients;
    for (int index = 0; index < OwServer::kMaxConnections; ++index) {
        clients.push_back(std::make_unique<OwserverClient>(bench.server.address()));
        clients.back()->send(request(MessageType::Nop, "/", flag::kPersistent));
    }
    for (const std::unique_ptr<OwserverClient>& client : clients) {
        const std::optional<OwserverMessage> answer = client->answer();
        QVERIFY(answer && (answer->flags & flag::kPersistent));
    }
    // Idle, they fill the server: one more is turned away.
    QCOMPARE(bench.server.connectionCount(), OwServer::kMaxConnections);
    OwserverClient beyond(bench.server.address());
    QVERIFY(beyond.closedWithin(1000));
    for (const std::unique_ptr<OwserverClient>& client : clients)
        QVERIFY(client->closedWithin(kPatienceMs));
    QCOMPARE(bench.server.connectionCount(), 0);
    QVERIFY(bench.serves());
}

void OwserverConnectionsTest::connectionsBeyondTheLimitAreClosed() {
    ServerBench bench;
    std::vector<std::unique_ptr<OwserverClient>> clients;
    for (int index = 0; index < OwServer::kMaxConnections; ++index)
        clients.push_back(std::make_unique<OwserverClient>(bench.server.address()));
    QVERIFY(QTest::qWaitFor(
        [&] { return bench.server.connectionCount() == OwServer::kMaxConnections; }, kPatienceMs));
    OwserverClient beyond(bench.server.address());
    QVERIFY(beyond.closedWithin(kPatienceMs));
    clients.clear();
    QVERIFY(QTest::qWaitFor([&] { return bench.server.connectionCount() == 0; }, kPatienceMs));
    QVERIFY(bench.serves());
}

void OwserverConnectionsTest::anAddressInUseIsRefused() {
    ServerBench bench;
    SimStation other;
    RecordingMessages messages;
    OwServer second(other.station, messages, false);
    QVERIFY(!second.listen(bench.server.address()));
    QCOMPARE(second.listenError(), QAbstractSocket::AddressInUseError);
    QCOMPARE(second.listenErrorText(bench.server.address()),
             bench.server.address().text() + " is in use by another program");
}

void OwserverConnectionsTest::listenAddresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: refused
    QTest::newRow("a port alone is local") << "4304"
                                           << "127.0.0.1:4304";
    QTest::newRow("an IPv4 address") << "192.168.1.5:4304"
                                     << "192.168.1.5:4304";
    QTest::newRow("every address") << "*:4304"
                                   << "*:4304";
    QTest::newRow("IPv6 in brackets") << "[::1]:14304"
                                      << "[::1]:14304";
    QTest::newRow("the system chooses") << "0"
                                        << "127.0.0.1:0";
    QTest::newRow("IPv6 without brackets") << "::1:4304"
                                           << "";
    QTest::newRow("a name") << "localhost:4304"
                            << "";
    QTest::newRow("no port") << "127.0.0.1:"
                             << "";
    QTest::newRow("a port too high") << "65536"
                                     << "";
    QTest::newRow("a negative port") << "-1"
                                     << "";
    QTest::newRow("empty") << ""
                           << "";
}

void OwserverConnectionsTest::listenAddresses() {
    QFETCH(QString, text);
    QFETCH(QString, address);
    QString error;
    const std::optional<ListenAddress> parsed = parseListenAddress(text, error);
    QCOMPARE(parsed ? parsed->text() : QString(), address);
    QCOMPARE(error.isEmpty(), parsed.has_value());
}

QTEST_GUILESS_MAIN(OwserverConnectionsTest)
#include "tst_owserver_connections.moc"
