// MQTT against a mosquitto broker of its own on 127.0.0.1: the time from handing 200 readings to
// the publisher until stop() returns with every state acknowledged, and the CPU time a publisher
// costs between cycles, connected and while the broker is away (reconnect back-off).

#include "Figures.h"
#include "MosquittoBroker.h"
#include "export/MqttPublisher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>

using namespace quentaris;

namespace {

constexpr int kSensors = 200;
constexpr int kRuns = 5;
constexpr double kBoundMs = 1000.0;
constexpr int kIdleMs = 3000;
constexpr double kIdleBoundPercent = 0.1;
constexpr int kConnectMs = 10000;
constexpr int kSettleMs = 1000;

MqttSettings settingsFor(quint16 port) {
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.busName = QStringLiteral("bench");
    return settings;
}

QList<Reading> readings(qint64 timeMs) {
    QList<Reading> all;
    for (int i = 0; i < kSensors; ++i) {
        Reading reading;
        reading.timeMs = timeMs;
        reading.romId = QStringLiteral("%1").arg(i + 1, 14, 16, QLatin1Char('0')) + "28";
        reading.celsius = -10.0 + 0.0625 * i;
        reading.verdict = ReadingOutcome::Checked;
        all.append(reading);
    }
    return all;
}

// Runs the event loop until the publisher's connection is `up`, or the time runs out.
bool waitConnected(MqttPublisher& publisher, bool up) {
    QEventLoop loop;
    QObject::connect(&publisher, &MqttPublisher::connectedChanged, &loop, [&](bool now) {
        if (now == up)
            loop.quit();
    });
    QTimer::singleShot(kConnectMs, &loop, &QEventLoop::quit);
    if (publisher.connected() != up)
        loop.exec();
    return publisher.connected() == up;
}

void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The share of CPU time over wall time while the event loop runs idle, in percent.
double idleCpuPercent() {
    QEventLoop loop;
    QTimer::singleShot(kIdleMs, &loop, &QEventLoop::quit);
    const double cpuBefore = bench::processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    loop.exec();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return 100.0 * (bench::processCpuSeconds() - cpuBefore) / wall.count();
}

QString noComment(const QString&) {
    return QString();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    testing::MosquittoBroker broker;
    if (!broker.start()) {
        std::fprintf(stderr, "mqtt_publish: mosquitto does not start\n");
        return 2;
    }

    std::vector<double> publishMs;
    for (int run = 0; run < kRuns; ++run) {
        MqttPublisher publisher(settingsFor(broker.port()));
        QString error;
        if (!publisher.start(error) || !waitConnected(publisher, true)) {
            std::fprintf(stderr, "mqtt_publish: no connection: %s\n", qPrintable(error));
            return 2;
        }
        const QList<Reading> all = readings(run);
        const auto start = std::chrono::steady_clock::now();
        publisher.publishReadings(all, noComment);
        publisher.stop();
        publishMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }

    MqttPublisher publisher(settingsFor(broker.port()));
    QString error;
    if (!publisher.start(error) || !waitConnected(publisher, true)) {
        std::fprintf(stderr, "mqtt_publish: no connection: %s\n", qPrintable(error));
        return 2;
    }
    publisher.publishReadings(readings(0), noComment);
    // The cycle's acknowledgements come in first; what follows is the time between cycles.
    runEventLoop(kSettleMs);
    const double connected = idleCpuPercent();
    broker.stop();
    if (!waitConnected(publisher, false)) {
        std::fprintf(stderr, "mqtt_publish: the publisher did not notice the broker's end\n");
        return 2;
    }
    const double away = idleCpuPercent();

    bool kept = bench::printFigure("MQTT: 200 states published, acknowledged",
                                   bench::median(publishMs), "ms", kBoundMs);
    kept &= bench::printFigure("MQTT: CPU between cycles, connected", connected, "%",
                               kIdleBoundPercent);
    kept &=
        bench::printFigure("MQTT: CPU between cycles, broker away", away, "%", kIdleBoundPercent);
    return kept ? 0 : 1;
}
