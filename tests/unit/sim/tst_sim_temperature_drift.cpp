#include "sim/OneWireBus.h"
#include "sim/RomCode.h"
#include "sim/TemperatureDrift.h"

#include <QTest>

using namespace quentaris::sim;
using namespace std::chrono_literals;

class TestSimTemperatureDrift : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sensorsWanderAroundTheirStartWithinTheAmplitude();
};

void TestSimTemperatureDrift::sensorsWanderAroundTheirStartWithinTheAmplitude() {
    OneWireBus bus;
    TemperatureSensor& first = bus.addSensor(romCode(0x28, 1), 21.5);
    bus.addRomOnly(romCode(0x01, 2));
    TemperatureSensor& second = bus.addSensor(romCode(0x10, 3), -5.0);
    TemperatureDrift drift(bus);
    const double amplitude = TemperatureDrift::kAmplitudeCelsius;

    // A quarter of the period puts the first sensor (no phase shift) at its top.
    drift.apply(std::chrono::duration_cast<std::chrono::milliseconds>(TemperatureDrift::kPeriod) /
                4);
    QCOMPARE(first.temperature(), 21.5 + amplitude);

    // Over a whole period both stay within the amplitude and really move.
    double lowest = second.temperature();
    double highest = lowest;
    for (std::chrono::milliseconds at = 0ms; at < TemperatureDrift::kPeriod; at += 1s) {
        drift.apply(at);
        QVERIFY(std::abs(first.temperature() - 21.5) <= amplitude + 1e-9);
        QVERIFY(std::abs(second.temperature() + 5.0) <= amplitude + 1e-9);
        lowest = std::min(lowest, second.temperature());
        highest = std::max(highest, second.temperature());
    }
    QVERIFY(highest - lowest > amplitude);
}

QTEST_GUILESS_MAIN(TestSimTemperatureDrift)
#include "tst_sim_temperature_drift.moc"
