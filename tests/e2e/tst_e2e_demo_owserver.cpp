// The demo as a person serves it: the windowed program started with --owserver on the simulated
// demo bus, read by ow-shell's owdir and owread, also by two owread loops at once while its series
// measures.

#include "ClientProcess.h"
#include "FreePort.h"
#include "PeerPrograms.h"
#include "ProgramFolder.h"
#include "SimulatorProcess.h"

#include <QTest>
#include <vector>

using namespace quentaris::testing;

class DemoOwserverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void owShellReadsTheDemoBus();
};

void DemoOwserverTest::owShellReadsTheDemoBus() {
    const QString owdir = program("owdir");
    const QString owread = program("owread");
    QVERIFY2(!owdir.isEmpty() && !owread.isEmpty(), "scripts/install-deps installs ow-shell");
    ProgramFolder folder;
    QVERIFY(folder.valid());
    SimulatorProcess simulator(folder.path(), 1, {QStringLiteral("--drift")});
    QVERIFY(simulator.serving());
    const std::optional<quint16> port = freePort();
    QVERIFY(port);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(*port);

    QProcess windows;
    windows.setProcessChannelMode(QProcess::ForwardedChannels);
    windows.start(QStringLiteral(QUENTARIS_EXECUTABLE),
                  {"--folder", folder.path(), "--interval", "5", "--owserver", address});
    QVERIFY(windows.waitForStarted());

    Run listing;
    QTRY_VERIFY_WITH_TIMEOUT((listing = run(owdir, {"-s", address, "/"})).succeeded(),
                             kPeerPatienceMs);
    QCOMPARE(listing.output.split('\n', Qt::SkipEmptyParts),
             QStringList({"/10.040000000000", "/28.020000000000", "/28.010000000000",
                          "/28.030000000000", "/22.050000000000", "/01.060000000000", "/uncached",
                          "/simultaneous", "/alarm"}));
    const Run reading = run(owread, {"-s", address, "/28.010000000000/temperature"});
    QVERIFY2(reading.succeeded(), qPrintable(reading.output));
    // The demo's sensor starts at 21.5 degC and wanders slowly.
    bool number = false;
    const double celsius = reading.output.trimmed().toDouble(&number);
    QVERIFY2(number && qAbs(celsius - 21.5) < 5, qPrintable(reading.output));

    // Two sensors read uncached at once: each request waits for the bus while the other one's
    // client comes and goes, and the series' cycles run between them.
    const QList<QPair<QString, double>> sensors = {{"10.040000000000", 25},
                                                   {"28.010000000000", 21.5}};
    std::vector<ClientProcess> loops;
    for (const auto& [name, start] : sensors)
        loops.push_back(owreadLoop(address, "/uncached/" + name + "/temperature", 12));
    for (int index = 0; index < 2; ++index) {
        QByteArray output;
        QVERIFY2(loops[index].finish(120000, output) == 0, output.constData());
        const QList<QByteArray> lines = output.trimmed().split('\n');
        QVERIFY2(lines.size() >= 2, output.constData());
        for (const QByteArray& line : lines) {
            const double value = line.trimmed().toDouble(&number);
            QVERIFY2(number && qAbs(value - sensors[index].second) < 5, line.constData());
        }
    }
    QCOMPARE(windows.state(), QProcess::Running);

    windows.terminate();
    QVERIFY(windows.waitForFinished(30000));
}

QTEST_GUILESS_MAIN(DemoOwserverTest)
#include "tst_e2e_demo_owserver.moc"
