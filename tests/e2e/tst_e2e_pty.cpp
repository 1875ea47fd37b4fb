#include "PtyStation.h"
#include "RecordingListRenderer.h"
#include "RecordingSearchDisplay.h"
#include "link/BusCheck.h"
#include "registry/Station.h"
#include "rom/RomCommands.h"
#include "rom/RomSearch.h"
#include "sensors/Conversion.h"
#include "sensors/Scratchpad.h"
#include "sensors/TemperatureText.h"
#include "sim/RomCode.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

Q_DECLARE_METATYPE(quentaris::InterfaceKind)

namespace {

// Every test runs on both kinds of interface.
void bothKinds() {
    QTest::addColumn<InterfaceKind>("kind");
    QTest::newRow("bus interface") << InterfaceKind::BusInterface;
    QTest::newRow("DS2480B") << InterfaceKind::Ds2480b;
}

} // namespace

class TestEndToEndPty : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readRomAndMeasureOneSensor_data() { bothKinds(); }
    void readRomAndMeasureOneSensor();
    void searchAndMeasureTheDemoBus_data() { bothKinds(); }
    void searchAndMeasureTheDemoBus();
    void parasiteSensorConvertsOnTheStrongPullUp_data() { bothKinds(); }
    void parasiteSensorConvertsOnTheStrongPullUp();
    void silentInterfaceFailsTheBusCheck_data() { bothKinds(); }
    void silentInterfaceFailsTheBusCheck();
};

void TestEndToEndPty::readRomAndMeasureOneSensor() {
    QFETCH(InterfaceKind, kind);
    PtyStation pty({QStringLiteral("--slaves"), QStringLiteral("28:0000000000A1@-10.125")}, kind);
    QVERIFY(pty.serving());
    Station& station = pty.station();

    const QString romId = READ_ROM_ID(station);
    QCOMPARE(romId, sim::romIdText(sim::romCode(0x28, 0xA1)));
    QCOMPARE(station.table.SLAVE_ROM[0], romId);

    QCOMPARE(CONVERT_ONE(station, romId), quint8(1));
    // Converted: the power-on 85 degrees (0550h) gave way to the sensor's -10.125.
    const QString scratchpad = READ_SCRATCHPAD(station, romId);
    QCOMPARE(scratchpad.right(4), QStringLiteral("FF5E"));
    QCOMPARE(TEMPERATURE_TEXT(romId, scratchpad), QString::fromUtf8("-10.13 \u00B0C"));
    QVERIFY(pty.messages().texts.isEmpty());
}

void TestEndToEndPty::searchAndMeasureTheDemoBus() {
    // The demo bus: DS18B20 at 21.5, -10.125 and 25.0625, a DS18S20 at 25, a DS1822 at 0.5 and
    // a ROM-only slave; serial numbers 1 to 6 in that order.
    QFETCH(InterfaceKind, kind);
    PtyStation pty({}, kind);
    QVERIFY(pty.serving());
    Station& station = pty.station();
    RecordingSearchDisplay display;
    RecordingListRenderer renderer(station.table);

    SEARCH_ROM(station, display, renderer, false);
    QVERIFY(pty.messages().texts.isEmpty());
    QCOMPARE(station.table.SLAVE_COUNT, 6);
    QCOMPARE(display.found.size(), 6);

    QMap<QString, QString> expected{
        {sim::romIdText(sim::romCode(0x28, 1)), QString::fromUtf8("21.50 \u00B0C")},
        {sim::romIdText(sim::romCode(0x28, 2)), QString::fromUtf8("-10.13 \u00B0C")},
        {sim::romIdText(sim::romCode(0x28, 3)), QString::fromUtf8("25.06 \u00B0C")},
        {sim::romIdText(sim::romCode(0x10, 4)), QString::fromUtf8("25.00 \u00B0C")},
        {sim::romIdText(sim::romCode(0x22, 5)), QString::fromUtf8(".50 \u00B0C")},
        {sim::romIdText(sim::romCode(0x01, 6)), QStringLiteral("?????")},
    };
    QMap<QString, QString> measured;
    for (int row = 0; row < 6; ++row) {
        const QString romId = station.table.SLAVE_ROM[row];
        QCOMPARE(CONVERT_ONE(station, romId), quint8(1));
        measured.insert(romId, TEMPERATURE_TEXT(romId, READ_SCRATCHPAD(station, romId)));
    }
    QCOMPARE(measured, expected);
    QVERIFY(pty.messages().texts.isEmpty());
}

// A parasite-powered sensor converts only when the strong pull-up follows CONVERT T at once; the
// DS2480B's comes from the adapter, the bus interface's line stays high between frames.
void TestEndToEndPty::parasiteSensorConvertsOnTheStrongPullUp() {
    QFETCH(InterfaceKind, kind);
    const QString romId = sim::romIdText(sim::romCode(0x28, 0xB2));
    PtyStation pty({QStringLiteral("--slaves"), romId + QStringLiteral("@23.5"),
                    QStringLiteral("--parasite"), romId},
                   kind);
    QVERIFY(pty.serving());
    Station& station = pty.station();
    QCOMPARE(CONVERT_ONE(station, romId), quint8(1));
    QCOMPARE(TEMPERATURE_TEXT(romId, READ_SCRATCHPAD(station, romId)),
             QString::fromUtf8("23.50 \u00B0C"));
    QVERIFY(pty.messages().texts.isEmpty());
}

void TestEndToEndPty::silentInterfaceFailsTheBusCheck() {
    QFETCH(InterfaceKind, kind);
    PtyStation pty({QStringLiteral("--silent")}, kind);
    QVERIFY(pty.serving());
    QCOMPARE(BUS_CHECK(pty.station().link, pty.station().messages), quint8(0));
    QCOMPARE(pty.messages().texts, QStringList{"INTERFACE antwortet nicht !"});
}

QTEST_GUILESS_MAIN(TestEndToEndPty)
#include "tst_e2e_pty.moc"
