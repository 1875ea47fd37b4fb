// A server beside a measuring series answers a temperature from the series' last cycle until the
// next cycle is due, and from the bus after that, when asked /uncached/, or when the log took the
// cycle long after its measurement.

#include "RecordingListRenderer.h"
#include "SimStation.h"
#include "history/MeasuringSeries.h"
#include "owserver/BusNamespace.h"
#include "owserver/OwServer.h"
#include "owserver/Protocol.h"
#include "owserver/RequestQueue.h"
#include "owserver/SeriesReadings.h"
#include "sim/RomCode.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

using namespace quentaris;
using namespace quentaris::owserver;
using namespace quentaris::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kIntervalSeconds = 60;

// One DS18B20 (28.010000000000) at 21.5 degC, a series logging it every minute and a server
// answering from its cycles; requests go through a queue of their own on the server's namespace.
struct SeriesReadingsBench : SimStation {
    const sim::RomCode sensor = sim::romCode(0x28, 1);
    QTemporaryDir folder;
    RecordingListRenderer list{station.table};
    // How long before its logging each cycle was measured.
    qint64 lateMs = 0;
    MeasuringSeries series{station, list, folder.filePath(QStringLiteral("QUENTARIS.sqlite")),
                           [this] { return QDateTime::currentMSecsSinceEpoch() - lateMs; }};
    RecordingMessages outage;
    OwServer server{station, outage, false};
    RequestQueue queue{station, server.space(), outage};

    SeriesReadingsBench() {
        bus().addSensor(sensor, 21.5);
        table().SLAVE_ROM[0] = sim::romIdText(sensor);
        answerFromSeries(server, series);
    }

    QByteArray read(const QByteArray& path) {
        Request request;
        request.type = static_cast<qint32>(MessageType::Read);
        request.size = 65536;
        request.path = path;
        std::optional<Reply> reply;
        queue.submit(request, &queue, [&](const Reply& answer) { reply = answer; });
        // The bus's turn starts from the event loop.
        for (int turn = 0; turn < 10 && !reply; ++turn)
            QCoreApplication::processEvents();
        return reply ? reply->bytes() : QByteArray("unanswered");
    }
};

} // namespace

class SeriesReadingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readingsLastUntilTheNextCycle_data();
    void readingsLastUntilTheNextCycle();
};

void SeriesReadingsTest::readingsLastUntilTheNextCycle_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<int>("loggedLateSeconds");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("at once: the cycle's")
        << QByteArray("/28.010000000000/temperature") << 0 << 0 << QByteArray("        21.5");
    QTest::newRow("before the next cycle: the cycle's")
        << QByteArray("/28.010000000000/temperature") << kIntervalSeconds << 0
        << QByteArray("        21.5");
    // Some slack beyond the interval: the next cycle may wait for the gate.
    QTest::newRow("long after: the bus's")
        << QByteArray("/28.010000000000/temperature") << kIntervalSeconds + 10 << 0
        << QByteArray("          30");
    QTest::newRow("uncached: the bus's") << QByteArray("/uncached/28.010000000000/temperature") << 0
                                         << 0 << QByteArray("          30");
    QTest::newRow("logged ten minutes late: the bus's")
        << QByteArray("/28.010000000000/temperature") << 0 << 600 << QByteArray("          30");
}

void SeriesReadingsTest::readingsLastUntilTheNextCycle() {
    QFETCH(QByteArray, path);
    QFETCH(int, secondsLater);
    QFETCH(int, loggedLateSeconds);
    QFETCH(QByteArray, value);
    SeriesReadingsBench bench;
    QVERIFY(bench.folder.isValid());
    bench.lateMs = loggedLateSeconds * 1000;
    // The first cycle runs and is logged within start().
    QVERIFY(bench.series.start(kIntervalSeconds));
    bench.bus().sensor(bench.sensor)->setTemperature(30.0);
    bench.clock.waitUntil(bench.clock.now() + std::chrono::seconds(secondsLater));
    QCOMPARE(bench.read(path), value);
    bench.series.stop();
    QVERIFY(bench.outage.texts.isEmpty());
}

QTEST_GUILESS_MAIN(SeriesReadingsTest)
#include "tst_series_readings.moc"
