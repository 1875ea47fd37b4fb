// quentaris-cli serve and watch --owserver with many clients at once, each in a process of its own,
// as users run them: owread loops on different sensors under /uncached/ and cached, a threaded
// client like Home Assistant's (its own connections and one shared persistent connection), and
// threads writing settings at once. Requests arrive while others wait for the bus; nothing may
// crash, hang or answer wrongly, and SIGTERM still ends the program. QUENTARIS_SOAK_SECONDS sets
// how long the clients run (default 20). Debian's owhttpd is not among them: it crashes when a
// browser fetches pages in parallel, against Debian's own owserver too.

#include "ClientProcess.h"
#include "PeerPrograms.h"
#include "ServeProcess.h"
#include "SimulatorProcess.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr int kPort = 3;

// Sensors of the simulator's default bus, and what each reads (it does not drift).
const QList<QPair<QString, QString>> kSensors = {{"28.010000000000", "21.5"},
                                                 {"28.020000000000", "-10.125"},
                                                 {"10.040000000000", "25"},
                                                 {"22.050000000000", "0.5"}};

int soakSeconds() {
    const int seconds = qEnvironmentVariableIntValue("QUENTARIS_SOAK_SECONDS");
    return seconds > 0 ? seconds : 20;
}

QString clientScript(const char* name) {
    return QFINDTESTDATA(QStringLiteral("clients/") + QLatin1String(name));
}

} // namespace

class ParallelClientsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void manyClientsAtOnce_data();
    void manyClientsAtOnce();
    void writesFromParallelClients();
};

void ParallelClientsTest::initTestCase() {
    for (const char* name : {"owread", "owwrite", "python3"})
        QVERIFY2(!program(name).isEmpty(), name);
    QVERIFY(!clientScript("owserver_threads.py").isEmpty());
    QVERIFY(!clientScript("owserver_writes.py").isEmpty());
    // A warning of Qt's (a signal of a deleted object, a type it cannot queue) ends the program.
    qputenv("QT_FATAL_WARNINGS", "1");
}

void ParallelClientsTest::manyClientsAtOnce_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("toldOnStderr");
    QTest::newRow("serve") << QStringList{"serve", "--listen", "127.0.0.1:0"} << false;
    // Its series measures every two seconds between the clients' requests.
    QTest::newRow("watch --owserver")
        << QStringList{"watch", "--interval", "2", "--format", "json", "--owserver", "127.0.0.1:0"}
        << true;
}

void ParallelClientsTest::manyClientsAtOnce() {
    QFETCH(QStringList, command);
    QFETCH(bool, toldOnStderr);
    const QTemporaryDir folder;
    SimulatorProcess simulator(folder.path(), kPort, {});
    QVERIFY(simulator.serving());
    ServeProcess server(
        command + QStringList{"--folder", folder.path(), "--port", QString::number(kPort)},
        toldOnStderr ? ServeProcess::Told::OnStderr : ServeProcess::Told::OnStdout);
    QVERIFY2(server.port() != 0, server.errors().constData());
    const int seconds = soakSeconds();
    std::vector<ClientProcess> clients;
    QStringList expected;
    for (const auto& [name, value] : kSensors) {
        expected << QStringLiteral("%1/temperature=%2").arg(name, value);
        expected << QStringLiteral("/uncached/%1/temperature=%2").arg(name, value);
    }
    // The two loops of the report that crashed the server, and a cached one beside them.
    clients.push_back(
        owreadLoop(server.address(), "/uncached/10.040000000000/temperature", seconds));
    clients.push_back(
        owreadLoop(server.address(), "/uncached/28.010000000000/temperature", seconds));
    clients.push_back(owreadLoop(server.address(), "/28.020000000000/temperature", seconds));
    clients.emplace_back(QStringLiteral("threads"), program("python3"),
                         QStringList{clientScript("owserver_threads.py"), "127.0.0.1",
                                     QString::number(server.port()), QString::number(seconds)} +
                             expected);

    const QHash<QString, QString> values = [] {
        QHash<QString, QString> byPath;
        for (const auto& [name, value] : kSensors)
            byPath.insert(name, value);
        return byPath;
    }();
    for (ClientProcess& client : clients) {
        QByteArray output;
        const int exitCode = client.finish((seconds + 120) * 1000, output);
        QVERIFY2(exitCode == 0, qPrintable(client.name + ": " + output.left(2000)));
        if (!client.name.startsWith("owread"))
            continue;
        const QString path = client.name.section(' ', 1);
        const QString value = values.value(path.section('/', -2, -2));
        const QList<QByteArray> lines = output.trimmed().split('\n');
        QVERIFY2(lines.size() >= 2, qPrintable(client.name));
        for (const QByteArray& line : lines)
            QCOMPARE(QString::fromLatin1(line.trimmed()), value);
    }
    QVERIFY2(server.running(), server.errors().constData());
    QElapsedTimer ending;
    ending.start();
    QCOMPARE(server.terminate(15000), 0);
    QVERIFY(ending.elapsed() < 15000);
    QVERIFY2(!server.errors().contains("invalid type"), server.errors().constData());
}

void ParallelClientsTest::writesFromParallelClients() {
    const QTemporaryDir folder;
    SimulatorProcess simulator(folder.path(), kPort, {});
    QVERIFY(simulator.serving());
    ServeProcess server({"serve", "--listen", "127.0.0.1:0", "--writable", "--folder",
                         folder.path(), "--port", QString::number(kPort)});
    QVERIFY2(server.port() != 0, server.errors().constData());
    const int seconds = soakSeconds();
    const auto writes = [&](const QString& name, const QStringList& paths) {
        return ClientProcess(name, program("python3"),
                             QStringList{clientScript("owserver_writes.py"), "127.0.0.1",
                                         QString::number(server.port()), QString::number(seconds)} +
                                 paths);
    };
    // The sensor's factory TL of 70 degC would refuse a TH of 30 written before any TL: every
    // order of the threads' writes below is valid from a TL of -40 on.
    QVERIFY(
        run(program("owwrite"), {"-s", server.address(), "--", "/28.010000000000/templow", "-40"})
            .succeeded());
    // Two processes of threads; the limits of one sensor in two threads, so that each write must
    // start from what the other left. A reader converts meanwhile, its sensor's resolution kept.
    std::vector<ClientProcess> clients;
    clients.push_back(writes("writes one", {"/28.010000000000/templow=-40,-20,0",
                                            "/28.010000000000/temphigh=30,60,90",
                                            "/22.050000000000/tempres=9,10,11,12"}));
    clients.push_back(
        writes("writes two", {"/28.020000000000/templow=-55,-5", "/28.020000000000/temphigh=85,125",
                              "/10.040000000000/templow=-10,10"}));
    clients.push_back(
        owreadLoop(server.address(), "/uncached/28.010000000000/temperature", seconds));
    for (ClientProcess& client : clients) {
        QByteArray output;
        const int exitCode = client.finish((seconds + 120) * 1000, output);
        QVERIFY2(exitCode == 0, qPrintable(client.name + ": " + output.left(2000)));
        if (client.name.startsWith("owread")) {
            for (const QByteArray& line : output.trimmed().split('\n'))
                QCOMPARE(line.trimmed(), QByteArray("21.5"));
        }
    }
    QVERIFY2(server.running(), server.errors().constData());
    QCOMPARE(server.terminate(15000), 0);
}

QTEST_GUILESS_MAIN(ParallelClientsTest)
#include "tst_cli_serve_parallel.moc"
