// The main window's "COM" / "owserver bereitstellen": checked while the bus is served, the
// caption saying where; a client reads the simulated bus meanwhile; an address in use is told.

#include "MainWindowBench.h"
#include "OwserverMessages.h"
#include "RecordingMessages.h"
#include "owserver/OwserverSwitch.h"

#include <QTcpServer>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// One request as ow-shell sends it, answered in this event loop: the answer's messages.
QList<QByteArray> ask(quint16 port, const QByteArray& path) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    socket.write(owserverRequest(2, path));
    QByteArray answer;
    const bool closed = QTest::qWaitFor([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    return closed ? owserverAnswer(answer + socket.readAll()) : QList<QByteArray>();
}

} // namespace

class MainViewOwserverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuEntryStartsAndStopsServing();
    void addressInUseIsTold();
};

void MainViewOwserverTest::menuEntryStartsAndStopsServing() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    bench.sim.bus().addSensor(sim::romCode(0x28, 1), 21.5);
    bench.view.owserver().setAddress({QHostAddress(QHostAddress::LocalHost), 0});
    auto* entry = bench.control<QAction>("MENUE_OWSERVER");
    QVERIFY(entry && entry->isCheckable() && !entry->isChecked());

    bench.trigger("MENUE_OWSERVER");
    QVERIFY(entry->isChecked());
    const quint16 port = bench.view.owserver().server().address().port;
    QVERIFY(port != 0);
    bench.view.Timer_ANZEIGE_Timer();
    QVERIFY2(bench.view.windowTitle().endsWith(QStringLiteral("  owserver 127.0.0.1:%1").arg(port)),
             qPrintable(bench.view.windowTitle()));
    const QList<QByteArray> answer = ask(port, "/28.010000000000/temperature");
    QCOMPARE(answer.size(), 1);
    QCOMPARE(answer[0].mid(kOwserverHeaderBytes), QByteArray("        21.5"));

    bench.trigger("MENUE_OWSERVER");
    QVERIFY(!entry->isChecked());
    QVERIFY(!bench.view.owserver().serving());
    bench.view.Timer_ANZEIGE_Timer();
    QVERIFY(!bench.view.windowTitle().contains("owserver"));
    QVERIFY(ask(port, "/28.010000000000/temperature").isEmpty());
    QVERIFY(bench.sim.messages.texts.isEmpty());
}

void MainViewOwserverTest::addressInUseIsTold() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost));
    bench.view.owserver().setAddress({QHostAddress(QHostAddress::LocalHost), other.serverPort()});
    bench.trigger("MENUE_OWSERVER");
    QVERIFY(!bench.control<QAction>("MENUE_OWSERVER")->isChecked());
    QCOMPARE(bench.sim.messages.texts,
             QStringList{QStringLiteral("owserver nicht gestartet: 127.0.0.1:%1 ist von einem "
                                        "anderen Programm belegt")
                             .arg(other.serverPort())});
}

QTEST_MAIN(MainViewOwserverTest)
#include "tst_main_view_owserver.moc"
