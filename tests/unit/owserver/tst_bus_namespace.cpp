// The bus as owserver's clients see it, on the simulated bus interface: listings, the values of
// every property as Debian's owserver writes them, the errors it answers, what is answered from
// memory and what asks the bus, and temperatures that are checked readings or errors.

#include "SimStation.h"
#include "owserver/BusNamespace.h"
#include "owserver/Protocol.h"
#include "owserver/RequestQueue.h"
#include "rom/OneWireCommands.h"
#include "sim/RomCode.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::owserver;
using namespace quentaris::testing;
using namespace std::chrono_literals;

namespace {

// The demo's first three slaves' kinds: 28.010000000000 at 21.5 degC (ROM id 2900000000000128),
// 10.020000000000 at 25 degC, 22.030000000000 at -10.125 degC, and a ROM-only 01.040000000000.
struct NamespaceBench : SimStation {
    // The four slaves' ROM codes, built from a family byte and a serial number. Every expected
    // path below spells them as 28.010000000000 and so on, so changing a serial here changes those
    // paths too.
    const sim::RomCode ds18b20 = sim::romCode(0x28, 1);
    const sim::RomCode ds18s20 = sim::romCode(0x10, 2);
    const sim::RomCode ds1822 = sim::romCode(0x22, 3);
    const sim::RomCode registration = sim::romCode(0x01, 4);
    // Built in the initializer list with the station and the writable switch. With writable false,
    // every write to an existing path is refused with -30.
    BusNamespace space;
    // Collects the texts the queue reports for an outage or a changed bus. Tests compare its texts
    // to see how often a failure was told.
    RecordingMessages outage;
    // Declared after station, space and outage because members are constructed in declaration
    // order. Moved above them, the queue would be built from objects not yet constructed.
    RequestQueue queue{station, space, outage};

    // The sensors go on the simulated bus in the constructor body, after the namespace exists.
    // Tests that need a DS2413, DS2408, DS2423 or DS2438 add it themselves.
    explicit NamespaceBench(bool writable = false) : space(station, writable) {
        // The temperatures show the formatting. 21.5 has one decimal, 25.0 prints as a whole
        // number, and -10.125 needs three decimals and changes at 9 bits.
        bus().addSensor(ds18b20, 21.5);
        bus().addSensor(ds18s20, 25.0);
        bus().addSensor(ds1822, -10.125);
        // A slave with nothing but a ROM code. It lists only identity properties and answers
        // present, but a temperature read fails.
        bus().addRomOnly(registration);
    }

    // Offset is left at the Request default. Size 65536 is larger than every value read here,
    // including the DS2423's 512-byte memory.
    static Request requestOf(MessageType type, const QByteArray& path, quint32 flags,
                             const QByteArray& value) {
        Request request;
        request.type = static_cast<qint32>(type);
        request.flags = flags;
        request.size = 65536;
        request.path = path;
        request.value = value;
        return request;
    }
    // Submits the request; `reply` is set once it is answered, from memory at once or in the
    // bus's turn, which starts from the event loop.
    void submit(std::optional<Reply>& reply, const Request& request) {
        // The callback captures reply by reference, so the optional must outlive the answer. ask
        // keeps it on its own stack until awaitReply has returned.
        queue.submit(request, &queue, [&reply](const Reply& answer) { reply = answer; });
    }
    void submit(std::optional<Reply>& reply, MessageType type, const QByteArray& path,
                quint32 flags = 0, const QByteArray& value = {}) {
        // Flags default to 0 and value to empty, as reads and listings send them.
        submit(reply, requestOf(type, path, flags, value));
    }
    void awaitReply(const std::optional<Reply>& reply) {
        // Ten turns of the event loop at most. An answer from memory is already set before the
        // first turn, and a bus answer comes in a later one. A request still unanswered after that
        // stops the whole run with qFatal, so ask never dereferences an empty optional.
        for (int turn = 0; turn < 10 && !reply; ++turn)
            QCoreApplication::processEvents();
        if (!reply)
            qFatal("the queue left a request unanswered");
    }
    // The blocking form most tests use. Tests that need two requests in flight at once call submit
    // and awaitReply themselves.
    Reply ask(const Request& request) {
        std::optional<Reply> reply;
        submit(reply, request);
        awaitReply(reply);
        return *reply;
    }
    Reply ask(MessageType type, const QByteArray& path, quint32 flags = 0,
              const QByteArray& value = {}) {
        return ask(requestOf(type, path, flags, value));
    }
    Reply read(const QByteArray& path, quint32 flags = 0) {
        return ask(MessageType::Read, path, flags);
    }
    // Frames on the bus since the last call.
    qsizetype framesSince() {
        // Clearing the recorded frames makes the next framesSince call, and conversions(), count
        // only what follows.
        const qsizetype count = device.frames().size();
        device.clearFrames();
        return count;
    }
    qsizetype conversions() const {
        // Counts CONVERT T writes since the last framesSince without clearing them. Repeated calls
        // therefore keep seeing the same conversion, as writableSimultaneousConverts relies on.
        return device.frames().count(sim::Frame{'W', onewire::kConvertT});
    }
    // Readings kept in memory age by this clock, which is what the 15 s and 60 s cases below turn
    // on.
    void pass(Clock::Duration time) { clock.waitUntil(clock.now() + time); }
};

// Keeps the reply's order, so a listing that comes back reordered fails the comparison against the
// expected string.
QByteArray entriesOf(const Reply& reply) {
    QByteArrayList paths;
    for (const ListingEntry& entry : reply.entries())
        paths.append(entry.path);
    return paths.join(',');
}

// The code's bytes in bus order as hex digits, family first.
QByteArray busOrderHex(const sim::RomCode& code) {
    // Takes 8 bytes from data(), byte 0 first, as upper-case hex. For romCode(0x28, 1) this gives
    // 2801000000000029; the same bytes read from the end give the ROM id 2900000000000128.
    return QByteArray(reinterpret_cast<const char*>(code.data()), 8).toHex().toUpper();
}

// The listing's order is byte order. So temperature10, temperature11 and temperature12 come before
// temperature9, because '1' sorts below '9'.
const QByteArrayList kSensorProperties = {
    "address",    "alias",       "crc8",          "family",        "fasttemp",      "id",
    "latesttemp", "locator",     "power",         "r_address",     "r_id",          "r_locator",
    "scratchpad", "temperature", "temperature10", "temperature11", "temperature12", "temperature9",
    "temphigh",   "templow",     "tempres",       "type"};

// Produces prefix/name for each name, comma-joined in the same format entriesOf gives.
QByteArray prefixed(const QByteArray& prefix, const QByteArrayList& names) {
    QByteArrayList paths;
    for (const QByteArray& name : names)
        paths.append(prefix + '/' + name);
    return paths.join(',');
}

} // namespace

// Every slot, and every data row, builds its own NamespaceBench. No test sees another's memory,
// clock or bus.
class BusNamespaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each _data slot supplies rows, and QTest runs the slot of the same name once per row.
    void busListing_data();
    void busListing();
    void propertyValues_data();
    void propertyValues();
    void errors_data();
    void errors();
    void temperaturesAreCheckedReadings_data();
    void temperaturesAreCheckedReadings();
    void silentInterfaceIsABusError();
    void busChangedDuringTheSearchIsABusError();
    void memoryAnswersUntilReadingsAge();
    void uncachedWantsAConversionAfterTheRequest();
    void readersWaitingShareOneConversion();
    void resolutionReadingLeavesTheSensorAsItWas();
    void conversionAfterAResolutionReadingInOneTurn();
    void seriesReadingsAnswerWhileFresh();
    void alarmListsSensorsInAlarm();
    void writesRefusedWithoutWritable_data();
    void writesRefusedWithoutWritable();
    void writableSettingsAreStored_data();
    void writableSettingsAreStored();
    void writableRefusesBadValues_data();
    void writableRefusesBadValues();
    void settingNotStoredIsAnError();
    void writableSimultaneousConverts();
    void sizesAndOffsetsOfNoValueAreRefusedOffTheBus_data();
    void sizesAndOffsetsOfNoValueAreRefusedOffTheBus();
    void switchServedAsOwserverServesIt();
    void eightChannelSwitchServedAsOwserverServesIt();
    void counterServedAsOwserverServesIt();
    void monitorServedAsOwserverServesIt();
};

void BusNamespaceTest::busListing_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<qint32>("abilities");

    // The search's order: bit 0 first, branch 0 first at every disagreement.
    const QByteArray slaves = "/10.020000000000,/28.010000000000,/22.030000000000,/01.040000000000";
    // Trace of the family bytes, lowest bit first. Bit 0 sets 01 apart, since only it has a 1. Bit
    // 1 sets 22 apart from 10 and 28. Bit 3 sets 28 apart from 10. Taking 0 first at each split
    // gives 10, 28, 22, then 01.
    QTest::newRow("the bus") << QByteArray("/") << 0U << slaves << 0x8002;
    // Flag 0x2 adds uncached, simultaneous and alarm after the devices. The row above shows that
    // without it they are left out.
    QTest::newRow("special directories")
        << QByteArray("/") << 0x2U << slaves + ",/uncached,/simultaneous,/alarm" << 0x8002;
    // Inside uncached, the devices repeat under the prefix together with simultaneous and alarm,
    // but with no uncached inside uncached.
    QTest::newRow("uncached") << QByteArray("/uncached/") << 0x2U
                              << QByteArray("/uncached/10.020000000000,/uncached/28.010000000000,"
                                            "/uncached/22.030000000000,/uncached/01.040000000000,"
                                            "/uncached/simultaneous,/uncached/alarm")
                              << 0x8002;
    // With this flag word the names become the 16-digit bus-order hex, check byte last. The search
    // order stays the same.
    QTest::newRow("names with check bytes")
        << QByteArray("/") << 0x05000000U
        << '/' + busOrderHex(sim::romCode(0x10, 2)) + ",/" + busOrderHex(sim::romCode(0x28, 1)) +
               ",/" + busOrderHex(sim::romCode(0x22, 3)) + ",/" + busOrderHex(sim::romCode(0x01, 4))
        << 0x8002;
    // A directory below the root reports abilities 0. Its one entry here is temperature.
    QTest::newRow("simultaneous") << QByteArray("/simultaneous/") << 0U
                                  << QByteArray("/simultaneous/temperature") << 0;
    // A device asked by its 16-digit name is listed under that name, not rewritten to
    // 28.010000000000.
    QTest::newRow("a sensor, spelt as asked")
        << QByteArray("/uncached/2801000000000029/") << 0x05000000U
        << prefixed("/uncached/2801000000000029", kSensorProperties) << 0;
    // A DS18S20 has no fasttemp, no temperature9 to temperature12 and no tempres, unlike the
    // kSensorProperties of a DS18B20.
    QTest::newRow("a DS18S20: no resolution")
        << QByteArray("/10.020000000000") << 0U
        << prefixed("/10.020000000000",
                    {"address", "alias", "crc8", "family", "id", "latesttemp", "locator", "power",
                     "r_address", "r_id", "r_locator", "scratchpad", "temperature", "temphigh",
                     "templow", "type"})
        << 0;
    // A ROM-only slave lists no power, scratchpad, latesttemp or temperature.
    QTest::newRow("a ROM-only slave")
        << QByteArray("/01.040000000000") << 0U
        << prefixed("/01.040000000000", {"address", "alias", "crc8", "family", "id", "locator",
                                         "r_address", "r_id", "r_locator", "type"})
        << 0;
}

void BusNamespaceTest::busListing() {
    QFETCH(QByteArray, path);
    QFETCH(quint32, flags);
    QFETCH(QByteArray, entries);
    QFETCH(qint32, abilities);
    NamespaceBench bench;
    // DirAll, Dir and Get must all give the same listing, entries and abilities alike, for a
    // directory path.
    for (const MessageType type : {MessageType::DirAll, MessageType::Dir, MessageType::Get}) {
        const Reply reply = bench.ask(type, path, flags);
        QCOMPARE(reply.kind(), Reply::Kind::Listing);
        QCOMPARE(entriesOf(reply), entries);
        QCOMPARE(reply.abilities(), abilities);
    }
}

void BusNamespaceTest::propertyValues_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QByteArray>("value");

    // ROM id 2900000000000128: family 28, serial 01 00 00 00 00 00 in bus order, check byte 29.
    QTest::newRow("address") << QByteArray("/28.010000000000/address") << 0U
                             << QByteArray("2801000000000029");
    // r_address reverses address. Read from the end, 28 01 00 00 00 00 00 29 becomes 29 00 00 00
    // 00 00 01 28.
    QTest::newRow("r_address is the ROM id")
        << QByteArray("/28.010000000000/r_address") << 0U << QByteArray("2900000000000128");
    // id is the six serial bytes in bus order. r_id is the same six bytes reversed.
    QTest::newRow("id") << QByteArray("/28.010000000000/id") << 0U << QByteArray("010000000000");
    QTest::newRow("r_id") << QByteArray("/28.010000000000/r_id") << 0U
                          << QByteArray("000000000001");
    // crc8 is the last bus-order byte and family the first.
    QTest::newRow("crc8") << QByteArray("/28.010000000000/crc8") << 0U << QByteArray("29");
    QTest::newRow("family") << QByteArray("/28.010000000000/family") << 0U << QByteArray("28");
    QTest::newRow("locator") << QByteArray("/28.010000000000/locator") << 0U
                             << QByteArray("FFFFFFFFFFFFFFFF");
    // A device with no alias set answers an empty value, not an error.
    QTest::newRow("alias") << QByteArray("/28.010000000000/alias") << 0U << QByteArray();
    // present is answered even though it is missing from kSensorProperties and from the ROM-only
    // listing.
    QTest::newRow("present, not listed")
        << QByteArray("/01.040000000000/present") << 0U << QByteArray("1");
    QTest::newRow("type DS18B20") << QByteArray("/28.010000000000/type") << 0U
                                  << QByteArray("DS18B20");
    QTest::newRow("type DS18S20") << QByteArray("/10.020000000000/type") << 0U
                                  << QByteArray("DS18S20");
    QTest::newRow("type DS1822") << QByteArray("/22.030000000000/type") << 0U
                                 << QByteArray("DS1822");
    QTest::newRow("type DS2401") << QByteArray("/01.040000000000/type") << 0U
                                 << QByteArray("DS2401");
    // The 16-digit form reaches the same device as 28.010000000000.
    QTest::newRow("another name of the device")
        << QByteArray("/2801000000000029/family") << 0U << QByteArray("28");
    // Temperatures are right-aligned in 12 characters: 8 spaces, then 21.5.
    QTest::newRow("temperature") << QByteArray("/28.010000000000/temperature") << 0U
                                 << QByteArray("        21.5");
    // 21.5 + 273.15 = 294.65, still 12 characters wide.
    QTest::newRow("temperature in Kelvin")
        << QByteArray("/28.010000000000/temperature") << 0x20000U << QByteArray("      294.65");
    // 25.0 prints with no decimals.
    QTest::newRow("a DS18S20's temperature")
        << QByteArray("/10.020000000000/temperature") << 0U << QByteArray("          25");
    QTest::newRow("a DS1822's temperature")
        << QByteArray("/22.030000000000/temperature") << 0U << QByteArray("     -10.125");
    // -10.125 is -162 sixteenths. A 9-bit reading steps by 8 sixteenths, and -168 is the step at
    // or below -162, giving -10.5 rather than -10.
    QTest::newRow("at 9 bits") << QByteArray("/22.030000000000/temperature9") << 0U
                               << QByteArray("       -10.5");
    QTest::newRow("fasttemp is 9 bits")
        << QByteArray("/22.030000000000/fasttemp") << 0U << QByteArray("       -10.5");
    // At 11 bits the step is 2 sixteenths. -162 already lies on a step, so the value is unchanged.
    QTest::newRow("at 11 bits") << QByteArray("/22.030000000000/temperature11") << 0U
                                << QByteArray("     -10.125");
    // Flag 0x40 drops the padding.
    QTest::newRow("trimmed") << QByteArray("/28.010000000000/temperature") << 0x40U
                             << QByteArray("21.5");
    // TL reads 70, padded like a temperature.
    QTest::newRow("templow") << QByteArray("/28.010000000000/templow") << 0U
                             << QByteArray("          70");
    // 167 °F is (167 − 32) × 5/9 = 75 °C, the sensor's TH.
    QTest::newRow("temphigh in Fahrenheit")
        << QByteArray("/28.010000000000/temphigh") << 0x10000U << QByteArray("         167");
    // A DS18B20 is set to 12 bits. The DS18S20 has no tempres at all.
    QTest::newRow("tempres") << QByteArray("/28.010000000000/tempres") << 0U
                             << QByteArray("          12");
    QTest::newRow("power: external")
        << QByteArray("/28.010000000000/power") << 0U << QByteArray("1");
    // The nine scratchpad bytes come back raw, not as text.
    QTest::newRow("scratchpad, byte 0 first") << QByteArray("/28.010000000000/scratchpad") << 0U
                                              << QByteArray::fromHex("50054B467FFF0C101C");
    // Reading simultaneous/temperature gives an unpadded 0.
    QTest::newRow("simultaneous temperature reads 0")
        << QByteArray("/simultaneous/temperature") << 0U << QByteArray("0");
}

void BusNamespaceTest::propertyValues() {
    QFETCH(QByteArray, path);
    QFETCH(quint32, flags);
    QFETCH(QByteArray, value);
    NamespaceBench bench;
    // Each row gets a fresh bench, so the first read of a temperature here must convert.
    QCOMPARE(bench.read(path, flags), Reply::value(value));
}

void BusNamespaceTest::errors_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<qint32>("status");

    // Statuses are compared as numbers. Each row's name tells which case it covers.
    const int read = int(MessageType::Read);
    const int listing = int(MessageType::DirAll);
    // A well-formed name of a device the search does not find.
    QTest::newRow("a device not on the bus") << read << QByteArray("/28.AAAAAAAAAAAA/type") << -1;
    QTest::newRow("a property the device lacks")
        << read << QByteArray("/01.040000000000/temperature") << -1;
    QTest::newRow("no property of that name")
        << read << QByteArray("/28.010000000000/nonsense") << -1;
    QTest::newRow("a DS18S20 has no tempres")
        << read << QByteArray("/10.020000000000/tempres") << -1;
    QTest::newRow("a path that is none") << read << QByteArray("/nonsense") << -1;
    // The check byte after the name must match the ROM code's, which is 29. A 30 names no device.
    QTest::newRow("a wrong check byte") << read << QByteArray("/28.010000000000.30/type") << -1;
    QTest::newRow("simultaneous has only temperature")
        << read << QByteArray("/simultaneous/voltage") << -1;
    // Reading a directory gives -21. Listing a value gives -20.
    QTest::newRow("a read of the bus") << read << QByteArray("/") << -21;
    QTest::newRow("a read of a device") << read << QByteArray("/28.010000000000") << -21;
    QTest::newRow("a listing of a property")
        << listing << QByteArray("/28.010000000000/type") << -20;
    QTest::newRow("DIR of a property")
        << int(MessageType::Dir) << QByteArray("/28.010000000000/temperature") << -20;
    // Types the namespace does not serve get -42, whether they are named, like SIZE, or bare
    // numbers, like 0 and 99.
    QTest::newRow("SIZE is unknown") << int(MessageType::Size) << QByteArray("/") << -42;
    QTest::newRow("type 0 is unknown") << 0 << QByteArray("/") << -42;
    QTest::newRow("type 99 is unknown") << 99 << QByteArray("/") << -42;
    // Before any conversion the register still holds the power-on value, which latesttemp refuses
    // instead of reporting.
    QTest::newRow("latesttemp before any conversion: the power-on value")
        << read << QByteArray("/28.010000000000/latesttemp") << -22;
    // Asking whether an absent device is present fails like a read of it.
    QTest::newRow("presence of no device")
        << int(MessageType::Present) << QByteArray("/28.AAAAAAAAAAAA") << -1;
}

void BusNamespaceTest::errors() {
    QFETCH(int, type);
    QFETCH(QByteArray, path);
    QFETCH(qint32, status);
    NamespaceBench bench;
    // Rows carry the type as a raw int, so numbers with no MessageType name can be sent.
    QCOMPARE(bench.ask(static_cast<MessageType>(type), path), Reply::failed(status));
}

void BusNamespaceTest::temperaturesAreCheckedReadings_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<qint32>("status");
    // Fault 0 spoils the scratchpad check on every read. Fault 1 spoils only the first, so one
    // more read comes back clean. Fault 2 keeps the sensor answering its power-on value.
    QTest::newRow("damaged at every read") << 0 << -22;
    QTest::newRow("damaged once, read once more") << 1 << 0;
    QTest::newRow("the power-on value") << 2 << -22;
}

void BusNamespaceTest::temperaturesAreCheckedReadings() {
    QFETCH(int, fault);
    QFETCH(qint32, status);
    NamespaceBench bench;
    sim::TemperatureSensor& sensor = *bench.bus().sensor(bench.ds18b20);
    if (fault == 0)
        sensor.damageScratchpadCrc(std::nullopt);
    if (fault == 1)
        sensor.damageScratchpadCrc(1);
    if (fault == 2)
        sensor.setStuckAtPowerOn(true);
    const Reply reply = bench.read("/28.010000000000/temperature");
    // Status 0 marks the one row where a value is expected.
    QCOMPARE(reply, status == 0 ? Reply::value("        21.5") : Reply::failed(status));
    // Limits come from a scratchpad that passed its check, power-on or not.
    QCOMPARE(bench.read("/uncached/28.010000000000/templow"),
             fault == 0 ? Reply::failed(-22) : Reply::value("          70"));
}

void BusNamespaceTest::silentInterfaceIsABusError() {
    NamespaceBench bench;
    // A listing first, so the devices are known before the interface goes quiet.
    QCOMPARE(bench.ask(MessageType::DirAll, "/").entries().size(), 4);
    bench.device.setFault(sim::DeviceFault::Silent, true);
    // Temperature and power both need the bus, so both fail with kBusError.
    QCOMPARE(bench.read("/28.010000000000/temperature"), Reply::failed(status::kBusError));
    QCOMPARE(bench.read("/28.010000000000/power"), Reply::failed(status::kBusError));
    // An uncached listing forces a search, which fails the same way.
    QCOMPARE(bench.ask(MessageType::DirAll, "/uncached"), Reply::failed(status::kBusError));
    // Told once for the outage, not once per request.
    QCOMPARE(bench.outage.texts, QStringList{QStringLiteral("INTERFACE antwortet nicht !")});
    // What needs no bus is still answered.
    QCOMPARE(bench.read("/28.010000000000/address"), Reply::value("2801000000000029"));
}

void BusNamespaceTest::busChangedDuringTheSearchIsABusError() {
    NamespaceBench bench;
    // The DS18B20 that the second pass would isolate leaves before that pass: the walk finds the
    // DS18S20 again.
    int searches = 0;
    // The handler sees every frame written. Counting SEARCH ROM commands, it removes the DS18B20
    // at the second one.
    bench.device.onFrame = [&](const sim::Frame& frame) {
        if (frame == sim::Frame{'W', onewire::kSearchRom} && ++searches == 2)
            bench.bus().remove(bench.ds18b20);
    };

    // A search that meets a device twice fails the whole listing with kBusError. It is not a
    // listing with the device left out.
    QCOMPARE(bench.ask(MessageType::DirAll, "/"), Reply::failed(status::kBusError));
    // Told from the event loop once the turn is over.
    QTRY_COMPARE(bench.outage.texts,
                 QStringList{QStringLiteral("Bus hat sich während der Suche geändert: %1 zweimal "
                                            "gefunden. Bitte erneut suchen !")
                                 .arg(sim::romIdText(bench.ds18s20))});
    // Nothing kept in memory: the next listing searches the bus as it is now.
    QCOMPARE(entriesOf(bench.ask(MessageType::DirAll, "/")),
             QByteArray("/10.020000000000,/22.030000000000,/01.040000000000"));
}

void BusNamespaceTest::memoryAnswersUntilReadingsAge() {
    NamespaceBench bench;
    // The first read converts, so there is one CONVERT T.
    QCOMPARE(bench.read("/28.010000000000/temperature"), Reply::value("        21.5"));
    QCOMPARE(bench.conversions(), 1);
    // Clears the frames, so the counts below start here.
    bench.framesSince();
    // The sensor now reads 30, but memory still holds 21.5.
    bench.bus().sensor(bench.ds18b20)->setTemperature(30.0);
    // 14 s is within the 15 s a reading is kept.
    bench.pass(14s);
    // Within 15 s, from memory: the bus sees nothing, and the listing within its minute.
    QCOMPARE(bench.read("/28.010000000000/temperature"), Reply::value("        21.5"));
    // templow comes from the same stored scratchpad, with no bus access.
    QCOMPARE(bench.read("/28.010000000000/templow"), Reply::value("          70"));
    QCOMPARE(bench.ask(MessageType::DirAll, "/").entries().size(), 4);
    // No frames, so all three answers came from memory.
    QCOMPARE(bench.framesSince(), 0);
    // 16 s in all, past the 15 s. The next read converts again and sees 30.
    bench.pass(2s);
    QCOMPARE(bench.read("/28.010000000000/temperature"), Reply::value("          30"));
    // Counted since the framesSince call just above, so this 1 is that read's own conversion.
    QCOMPARE(bench.conversions(), 1);
}

void BusNamespaceTest::uncachedWantsAConversionAfterTheRequest() {
    NamespaceBench bench;
    // Puts a reading in memory that is still fresh for the two reads below.
    QCOMPARE(bench.read("/28.010000000000/temperature"), Reply::value("        21.5"));
    bench.framesSince();
    bench.bus().sensor(bench.ds18b20)->setTemperature(22.0);
    // /uncached/ skips memory even while 21.5 is fresh. The namespace runs a conversion started
    // after the request and gets 22.
    QCOMPARE(bench.read("/uncached/28.010000000000/temperature"), Reply::value("          22"));
    QCOMPARE(bench.conversions(), 1);
    bench.framesSince();
    // The flag word's uncached bit asks the same.
    bench.bus().sensor(bench.ds18b20)->setTemperature(23.0);
    // kUncached in the flag word, on the plain path, has the same effect: a new conversion, giving
    // 23.
    QCOMPARE(bench.read("/28.010000000000/temperature", flag::kUncached),
             Reply::value("          23"));
    QCOMPARE(bench.conversions(), 1);
}

void BusNamespaceTest::readersWaitingShareOneConversion() {
    NamespaceBench bench;
    // The search comes first, so the frames counted below are only conversions and reads.
    QCOMPARE(bench.ask(MessageType::DirAll, "/").entries().size(), 4);
    bench.framesSince();
    // The second reader comes while the first one's conversion runs, for another sensor.
    std::optional<Reply> second;
    // Scheduled 100 ms on, while the first read waits on its conversion. The second request then
    // joins that conversion instead of starting its own.
    bench.clock.schedule(bench.clock.now() + 100ms, [&] {
        bench.submit(second, MessageType::Read, "/uncached/22.030000000000/temperature");
    });
    QCOMPARE(bench.read("/uncached/28.010000000000/temperature"), Reply::value("        21.5"));
    // The second answer is already set when the first read returns.
    QVERIFY(second.has_value());
    QCOMPARE(*second, Reply::value("     -10.125"));
    // One CONVERT T served both sensors.
    QCOMPARE(bench.conversions(), 1);
    // Every sensor converted then: another one within 15 s needs its read only.
    bench.framesSince();
    QCOMPARE(bench.read("/10.020000000000/temperature"), Reply::value("          25"));
    // The DS18S20 was converted by that same CONVERT T, so within 15 s only its scratchpad is
    // read.
    QCOMPARE(bench.conversions(), 0);
}

void BusNamespaceTest::resolutionReadingLeavesTheSensorAsItWas() {
    NamespaceBench bench;
    sim::TemperatureSensor& sensor = *bench.bus().sensor(bench.ds18b20);
    // 21.5625 is 345 sixteenths. At 9 bits and at 10 bits the step at or below it is 344, which is
    // 21.5.
    sensor.setTemperature(21.5625);
    QCOMPARE(bench.read("/28.010000000000/temperature9"), Reply::value("        21.5"));
    QCOMPARE(bench.read("/28.010000000000/temperature10"), Reply::value("        21.5"));
    // The resolution is the sensor's own again, in its scratchpad and EEPROM alike.
    QCOMPARE(sensor.scratchpad()[4], quint8(0x7F));
    // Scratchpad byte 4 and EEPROM byte 2 hold the configuration, and 0x7F is 12 bits.
    QCOMPARE(sensor.eeprom()[2], quint8(0x7F));
    // Read uncached, so tempres comes from the sensor and not from memory.
    QCOMPARE(bench.read("/uncached/28.010000000000/tempres"), Reply::value("          12"));
    // Its scratchpad holds the 10-bit reading now: a temperature converts afresh at 12 bits.
    bench.framesSince();
    // A conversion at 12 bits brings back the full 345 sixteenths.
    QCOMPARE(bench.read("/28.010000000000/temperature"), Reply::value("     21.5625"));
    // One conversion: the 10-bit register was not taken as a reading.
    QCOMPARE(bench.conversions(), 1);
    // temperature12 is served from that conversion without another one.
    QCOMPARE(bench.read("/28.010000000000/temperature12"), Reply::value("     21.5625"));
}

void BusNamespaceTest::conversionAfterAResolutionReadingInOneTurn() {
    NamespaceBench bench;
    QCOMPARE(bench.read("/22.030000000000/temperature"), Reply::value("     -10.125"));
    // Both come while another client's read has the bus (its answers take their time on the
    // wire), so they share the next turn: its conversion for every sensor, the 9-bit reading,
    // then a conversion again, since the scratchpad holds the 9-bit one. That last one follows
    // the sensor's WRITE SCRATCHPAD, which ignores a SKIP ROM and CONVERT T without a reset.
    bench.port.setAnswerDelay(1ms);
    // Set by the callbacks of requests submitted while another read holds the bus.
    std::optional<Reply> atNineBits;
    std::optional<Reply> uncached;
    // Scheduled at the present moment, the callback runs once the latesttemp read below is already
    // under way. Both requests therefore queue behind it.
    bench.clock.schedule(bench.clock.now(), [&] {
        bench.submit(atNineBits, MessageType::Read, "/uncached/22.030000000000/temperature9");
        bench.submit(uncached, MessageType::Read, "/uncached/22.030000000000/temperature");
    });
    // latesttemp is answered on its own turn, from the conversion its own read started.
    QCOMPARE(bench.read("/uncached/22.030000000000/latesttemp"), Reply::value("     -10.125"));
    // When that read returns, the two queued requests still wait for their shared turn.
    QVERIFY(!uncached.has_value());
    bench.awaitReply(uncached);
    // -162 sixteenths at 9 bits is -168, which is -10.5.
    QCOMPARE(*atNineBits, Reply::value("       -10.5"));
    // The uncached reading comes from the conversion that follows the 9-bit reading, so it is the
    // full -10.125.
    QCOMPARE(*uncached, Reply::value("     -10.125"));
    // Nor does memory keep the 9-bit register as the reading.
    QCOMPARE(bench.read("/22.030000000000/temperature"), Reply::value("     -10.125"));
}

void BusNamespaceTest::seriesReadingsAnswerWhileFresh() {
    NamespaceBench bench;
    QCOMPARE(bench.ask(MessageType::DirAll, "/").entries().size(), 4);
    // The key under which the DS18B20's reading is handed over.
    const QString romId = sim::romIdText(bench.ds18b20);
    // 23.5 degC: 0178h, with the power-on bytes 4 to 7 and its check byte.
    const QString scratchpad = QStringLiteral("6A100CFF7F464B0178");
    // Hands the namespace a checked reading of 23.5, with its scratchpad text, to keep for 60 s
    // instead of 15 s.
    bench.space.takeReadings({Reading{0, romId, 23.5, scratchpad, ReadingOutcome::Checked}}, 60s);
    bench.framesSince();
    // 50 s is within those 60 s, though well past the 15 s the namespace keeps its own readings.
    bench.pass(50s);
    QCOMPARE(bench.read("/28.010000000000/temperature"), Reply::value("        23.5"));
    // No frames, so it was answered from memory.
    QCOMPARE(bench.framesSince(), 0);
    // 61 s in all, past 60 s. The bus is read again and gives the sensor's own 21.5.
    bench.pass(11s);
    QCOMPARE(bench.read("/28.010000000000/temperature"), Reply::value("        21.5"));
}

void BusNamespaceTest::alarmListsSensorsInAlarm() {
    NamespaceBench bench;
    // Before any conversion nobody is in alarm.
    QCOMPARE(bench.ask(MessageType::DirAll, "/alarm"), Reply::listing({}, 0));
    // At 21.5 degC the DS18B20 is below its TL of 70: in alarm after its conversion.
    QCOMPARE(bench.read("/28.010000000000/temperature"), Reply::value("        21.5"));
    // The DS18S20 and DS1822 are in alarm too after the same conversion. The ROM-only slave is not
    // listed.
    QCOMPARE(entriesOf(bench.ask(MessageType::DirAll, "/alarm")),
             QByteArray("/alarm/10.020000000000,/alarm/28.010000000000,/alarm/22.030000000000"));
    // Paths under alarm reach the devices' properties just as from the root.
    QCOMPARE(bench.read("/alarm/28.010000000000/type"), Reply::value("DS18B20"));
}

void BusNamespaceTest::writesRefusedWithoutWritable_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<qint32>("status");
    // Without writable, every existing path gets -30, read-only type and the bus root included.
    // Only a path that names nothing gets -1.
    QTest::newRow("templow") << QByteArray("/28.010000000000/templow") << -30;
    QTest::newRow("tempres") << QByteArray("/28.010000000000/tempres") << -30;
    QTest::newRow("a value that is read only") << QByteArray("/28.010000000000/type") << -30;
    QTest::newRow("simultaneous") << QByteArray("/simultaneous/temperature") << -30;
    QTest::newRow("the bus") << QByteArray("/") << -30;
    QTest::newRow("a property the device lacks") << QByteArray("/28.010000000000/nonsense") << -1;
}

void BusNamespaceTest::writesRefusedWithoutWritable() {
    QFETCH(QByteArray, path);
    QFETCH(qint32, status);
    NamespaceBench bench;
    // EEPROM copied beforehand, to show the refusal stored nothing.
    const std::array<quint8, 3> eeprom = bench.bus().sensor(bench.ds18b20)->eeprom();
    QCOMPARE(bench.ask(MessageType::Write, path, 0, "5"), Reply::failed(status));
    // A refused write starts no conversion either.
    QCOMPARE(bench.conversions(), 0);
    QCOMPARE(bench.bus().sensor(bench.ds18b20)->eeprom(), eeprom);
    // templow still reads 70.
    QCOMPARE(bench.read("/28.010000000000/templow"), Reply::value("          70"));
}

void BusNamespaceTest::writableSettingsAreStored_data() {
    QTest::addColumn<QByteArray>("sensor");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("eepromByte"); // 0 TH, 1 TL, 2 configuration
    QTest::addColumn<quint8>("stored");
    QTest::addColumn<QByteArray>("readBack");

    const QByteArray b20 = "/28.010000000000/";
    // Selects Fahrenheit in the flag word, for the temphigh row.
    const quint32 fahrenheit = 1U << flag::kScaleShift;
    // 60 goes to TL, which is EEPROM byte 1.
    QTest::newRow("templow") << b20 << QByteArray("templow") << 0U << QByteArray("60") << 1
                             << quint8(60) << QByteArray("          60");
    // 212 °F is (212 − 32) × 5/9 = 100 °C, stored as 100 in TH, which is byte 0.
    QTest::newRow("temphigh in Fahrenheit")
        << b20 << QByteArray("temphigh") << fahrenheit << QByteArray("212") << 0 << quint8(100)
        << QByteArray("         100");
    // The spaces are dropped and 59.6 rounds to 60.
    QTest::newRow("a limit rounds to whole degrees")
        << b20 << QByteArray("templow") << 0U << QByteArray(" 59.6 ") << 1 << quint8(60)
        << QByteArray("          60");
    // 10 bits is configuration 0x3F. Resolution bits 6 and 5 become 01, and the other bits stay as
    // in 0x7F.
    QTest::newRow("tempres") << b20 << QByteArray("tempres") << 0U << QByteArray("10") << 2
                             << quint8(0x3F) << QByteArray("          10");
    // -10 is stored as a two's-complement byte: 256 − 10 = 246 = 0xF6. It reads back as -10.
    QTest::newRow("a DS18S20 below zero")
        << QByteArray("/10.020000000000/") << QByteArray("templow") << 0U << QByteArray("-10") << 1
        << quint8(0xF6) << QByteArray("         -10");
}

void BusNamespaceTest::writableSettingsAreStored() {
    QFETCH(QByteArray, sensor);
    QFETCH(QByteArray, property);
    QFETCH(quint32, flags);
    QFETCH(QByteArray, value);
    QFETCH(int, eepromByte);
    QFETCH(quint8, stored);
    QFETCH(QByteArray, readBack);
    NamespaceBench bench(true);
    // Picks the simulated sensor by the path's family.
    const sim::RomCode code = sensor.startsWith("/10.") ? bench.ds18s20 : bench.ds18b20;
    // Read first, so that a cached value would show if the write left it stale.
    QCOMPARE(bench.read(sensor + property).kind(), Reply::Kind::Value);
    // The expected EEPROM is the old one with only the target byte changed, so a write that
    // touches any other byte fails the comparison.
    std::array<quint8, 3> expected = bench.bus().sensor(code)->eeprom();
    expected[size_t(eepromByte)] = stored;

    // The order matters: done, then the EEPROM, then a read that must show the new value and not
    // the one read first.
    QCOMPARE(bench.ask(MessageType::Write, sensor + property, flags, value), Reply::done());
    QCOMPARE(bench.bus().sensor(code)->eeprom(), expected);
    QCOMPARE(bench.read(sensor + property), Reply::value(readBack));
}

void BusNamespaceTest::writableRefusesBadValues_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint32>("status");
    const QByteArray templow = "/28.010000000000/templow";
    // The value must parse as a number, or the write gets -22.
    QTest::newRow("not a number") << templow << 0U << QByteArray("warm") << -22;
    QTest::newRow("not a number at all") << templow << 0U << QByteArray("nan") << -22;
    // -56 is one below the -55 °C a DS18B20 measures.
    QTest::newRow("below the sensor's range") << templow << 0U << QByteArray("-56") << -22;
    // A TL of 80 would lie above TH, which is 75 °C.
    QTest::newRow("TL above TH") << templow << 0U << QByteArray("80") << -22;
    QTest::newRow("a resolution between bits")
        << QByteArray("/28.010000000000/tempres") << 0U << QByteArray("10.5") << -22;
    QTest::newRow("a resolution beyond 12 bits")
        << QByteArray("/28.010000000000/tempres") << 0U << QByteArray("13") << -22;
    // kSafeMode in the request's flags refuses with -30 even on a writable bench.
    QTest::newRow("the client's safe mode")
        << templow << quint32(flag::kSafeMode) << QByteArray("60") << -30;
    // On a writable bench, a read-only property answers -95, not -30.
    QTest::newRow("a value that is read only")
        << QByteArray("/28.010000000000/type") << 0U << QByteArray("5") << -95;
    // A DS18S20 has no tempres, so the property is not found: -1.
    QTest::newRow("a DS18S20 has no resolution")
        << QByteArray("/10.020000000000/tempres") << 0U << QByteArray("10") << -1;
    // simultaneous/temperature takes only 0 or 1.
    QTest::newRow("simultaneous takes 0 or 1")
        << QByteArray("/simultaneous/temperature") << 0U << QByteArray("2") << -22;
}

void BusNamespaceTest::writableRefusesBadValues() {
    QFETCH(QByteArray, path);
    QFETCH(quint32, flags);
    QFETCH(QByteArray, value);
    QFETCH(qint32, status);
    NamespaceBench bench(true);
    const std::array<quint8, 3> eeprom = bench.bus().sensor(bench.ds18b20)->eeprom();
    QCOMPARE(bench.ask(MessageType::Write, path, flags, value), Reply::failed(status));
    // Every refusal leaves the DS18B20's EEPROM as it was and starts no conversion.
    QCOMPARE(bench.bus().sensor(bench.ds18b20)->eeprom(), eeprom);
    QCOMPARE(bench.conversions(), 0);
}

void BusNamespaceTest::settingNotStoredIsAnError() {
    NamespaceBench bench(true);
    // The sensor's EEPROM copy fails, and the write gets -5.
    bench.bus().sensor(bench.ds18b20)->setEepromWriteFails(true);
    QCOMPARE(bench.ask(MessageType::Write, "/28.010000000000/templow", 0, "60"), Reply::failed(-5));
    // The sensor works with what its EEPROM holds, and says so.
    QCOMPARE(bench.read("/28.010000000000/templow"), Reply::value("          70"));
    // The station's table keeps a health entry under the ROM id text, marked that the setting was
    // not taken.
    QVERIFY(bench.station.table.health["2900000000000128"].settingNotTaken);
}

void BusNamespaceTest::sizesAndOffsetsOfNoValueAreRefusedOffTheBus_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<qint32>("size");
    QTest::addColumn<qint32>("offset");
    QTest::addColumn<qint32>("status");
    const int read = int(MessageType::Read);
    const int write = int(MessageType::Write);
    // A read of negative size gets -90. A read from a negative offset gets -22.
    QTest::newRow("a read of a negative size") << read << -1 << 0 << -90;
    // INT32_MIN has no positive counterpart in 32 bits. It is refused just as -1 is.
    QTest::newRow("a read of the most negative size") << read << INT32_MIN << 0 << -90;
    QTest::newRow("a read from a negative offset") << read << 12 << -1 << -22;
    QTest::newRow("a read from the most negative offset") << read << 12 << INT32_MIN << -22;
    QTest::newRow("a write of a negative size") << write << -2 << 0 << -90;
    // A write must carry at least one byte, so size 0 gets -90 like a negative size.
    QTest::newRow("a write of no bytes") << write << 0 << 0 << -90;
    QTest::newRow("a write at a negative offset") << write << 2 << -1 << -22;
}

void BusNamespaceTest::sizesAndOffsetsOfNoValueAreRefusedOffTheBus() {
    QFETCH(int, type);
    QFETCH(qint32, size);
    QFETCH(qint32, offset);
    QFETCH(qint32, status);
    NamespaceBench bench(true);
    const std::array<quint8, 3> eeprom = bench.bus().sensor(bench.ds18b20)->eeprom();
    // Built field by field, so size and offset take the row's values while flags stay at the
    // Request default.
    Request request;
    request.type = type;
    request.size = size;
    request.offset = offset;
    // Uncached, so that anything but a refusal goes to the bus.
    request.path = "/uncached/28.010000000000/templow";
    // A valid templow, so only the size or the offset can cause the refusal.
    request.value = "60";
    bench.framesSince();
    QCOMPARE(bench.ask(request), Reply::failed(status));
    // No frames at all: the refusal came before the bus.
    QCOMPARE(bench.framesSince(), 0);
    QCOMPARE(bench.bus().sensor(bench.ds18b20)->eeprom(), eeprom);
}

void BusNamespaceTest::writableSimultaneousConverts() {
    NamespaceBench bench(true);
    // Writing 1 starts one conversion.
    QCOMPARE(bench.ask(MessageType::Write, "/simultaneous/temperature", 0, "1"), Reply::done());
    QCOMPARE(bench.conversions(), 1);
    // Writing 0 is accepted and starts no conversion.
    QCOMPARE(bench.ask(MessageType::Write, "/simultaneous/temperature", 0, "0"), Reply::done());
    QCOMPARE(bench.conversions(), 1);
    // The conversion serves a reading that follows.
    QCOMPARE(bench.read("/28.010000000000/temperature"), Reply::value("        21.5"));
    // The read is served by that earlier conversion, so the count stays at 1.
    QCOMPARE(bench.conversions(), 1);
}

void BusNamespaceTest::switchServedAsOwserverServesIt() {
    NamespaceBench bench(true);
    // Added at run time with family 3A. The listing below finds it.
    sim::Ds2413& ds2413 = bench.bus().addDs2413(sim::romCode(0x3A, 5));
    const QByteArray device = "/3A.050000000000";
    // Debian's owserver lists a DS2413 so, aggregates first.
    QCOMPARE(entriesOf(bench.ask(MessageType::DirAll, device)),
             prefixed(device, {"PIO.BYTE", "PIO.ALL", "PIO.A", "PIO.B", "address", "alias", "crc8",
                               "family", "id", "locator", "r_address", "r_id", "r_locator",
                               "sensed.BYTE", "sensed.ALL", "sensed.A", "sensed.B", "type"}));
    QCOMPARE(bench.read(device + "/type"), Reply::value("DS2413"));

    // A closed contact outside pulls B low; A is switched on and pulls its own pin low.
    ds2413.setExternalLevel(1, false);
    // Writing 1 switches A on. Latch 0 clears, pulling pin A low, and latch 1 stays set.
    QCOMPARE(bench.ask(MessageType::Write, device + "/PIO.A", 0, "1"), Reply::done());
    QVERIFY(!ds2413.latch(0));
    QVERIFY(ds2413.latch(1));
    const struct {
        const char* property;
        QByteArray value;
    } values[] = {
        {"PIO.A", "1"},        {"PIO.B", "0"},
        {"PIO.ALL", "1,0"},    {"PIO.BYTE", "           1"},
        {"sensed.A", "0"},     {"sensed.B", "0"},
        {"sensed.ALL", "0,0"}, {"sensed.BYTE", "           0"},
    };
    // PIO reads the switch and sensed reads the pin. A is on but senses 0, pulled low by its own
    // switch. B is off and senses 0 from the outside contact. The BYTE forms put A in bit 0.
    for (const auto& [property, value] : values)
        QCOMPARE(bench.read(device + '/' + property), Reply::value(value));
    // A pin changes at any moment: each read asks the device.
    ds2413.setExternalLevel(1, true);
    // The released pin reads 1 at once; nothing is kept in memory.
    QCOMPARE(bench.read(device + "/sensed.B"), Reply::value("1"));

    // Writing 0 switches A off again, and latch 0 is set.
    QCOMPARE(bench.ask(MessageType::Write, device + "/PIO.A", 0, "0"), Reply::done());
    QVERIFY(ds2413.latch(0));
    // PIO takes only 0 or 1, and sensed is read-only. Neither refused write touches latch 1.
    QCOMPARE(bench.ask(MessageType::Write, device + "/PIO.B", 0, "2"), Reply::failed(-22));
    QCOMPARE(bench.ask(MessageType::Write, device + "/sensed.A", 0, "1"), Reply::failed(-95));
    QVERIFY(ds2413.latch(1));
    // Status bytes that fail their check twice are no value.
    ds2413.damageStatusBytes(2);
    // Two damaged status reads means the retry fails too, giving -22.
    QCOMPARE(bench.read(device + "/PIO.A"), Reply::failed(-22));
}

void BusNamespaceTest::eightChannelSwitchServedAsOwserverServesIt() {
    NamespaceBench bench(true);
    sim::Ds2408& ds2408 = bench.bus().addDs2408(sim::romCode(0x29, 5));
    const QByteArray device = "/29.050000000000";
    // Builds kind.BYTE, kind.ALL, then kind.0 to kind.7, the order owserver lists them in.
    const auto channels = [](const char* kind) {
        QByteArrayList names{QByteArray(kind) + ".BYTE", QByteArray(kind) + ".ALL"};
        for (int channel = 0; channel < 8; ++channel)
            names.append(QByteArray(kind) + '.' + QByteArray::number(channel));
        return names;
    };
    // Debian's owserver lists a DS2408 so, aggregates first; its LCD_H/, LCD_M/, strobe, por,
    // power, set_alarm and out_of_testmode are not served here.
    QCOMPARE(entriesOf(bench.ask(MessageType::DirAll, device)),
             prefixed(device, channels("PIO") +
                                  QByteArrayList{"address", "alias", "crc8", "family", "id"} +
                                  channels("latch") +
                                  QByteArrayList{"locator", "r_address", "r_id", "r_locator"} +
                                  channels("sensed") + QByteArrayList{"type"}));
    QCOMPARE(bench.read(device + "/type"), Reply::value("DS2408"));

    // As Debian's owserver answered on the simulator after PIO.0 was written 1; a closed contact
    // pulls PIO 6 low besides, and both pins' activity latches are set.
    QCOMPARE(bench.ask(MessageType::Write, device + "/PIO.0", 0, "1"), Reply::done());
    // The latches after that single write.
    QCOMPARE(ds2408.latches(), quint8(0xFE));
    // Pin 6 is held low from outside.
    ds2408.setExternalLevel(6, false);
    const struct {
        const char* property;
        QByteArray value;
    } values[] = {
        {"PIO.0", "1"},
        {"PIO.6", "0"},
        {"PIO.ALL", "1,0,0,0,0,0,0,0"},
        {"PIO.BYTE", "           1"},
        {"sensed.0", "0"},
        {"sensed.1", "1"},
        {"sensed.ALL", "0,1,1,1,1,1,0,1"},
        {"sensed.BYTE", "         190"},
        {"latch.6", "1"},
        {"latch.7", "0"},
        {"latch.ALL", "1,0,0,0,0,0,1,0"},
        {"latch.BYTE", "          65"},
    };
    // sensed has bits 0 and 6 low: 255 − 1 − 64 = 190. The activity latches have bits 0 and 6 set:
    // 1 + 64 = 65. ALL lists channel 0 first.
    for (const auto& [property, value] : values)
        QCOMPARE(bench.read(device + '/' + property), Reply::value(value));
    // 0x40 trims the padded BYTE to "1".
    QCOMPARE(bench.read(device + "/PIO.BYTE", 0x40), Reply::value("1"));

    // PIO.7 on clears bit 7 and PIO.0 off sets bit 0: 0xFE becomes 0x7E, then 0x7F.
    QCOMPARE(bench.ask(MessageType::Write, device + "/PIO.7", 0, "1"), Reply::done());
    QCOMPARE(bench.ask(MessageType::Write, device + "/PIO.0", 0, "0"), Reply::done());
    QCOMPARE(ds2408.latches(), quint8(0x7F));
    // 2 is not a level: -22.
    QCOMPARE(bench.ask(MessageType::Write, device + "/PIO.3", 0, "2"), Reply::failed(-22));
    // latch and PIO.BYTE are not writable here: -95. The latches stay 0x7F.
    QCOMPARE(bench.ask(MessageType::Write, device + "/latch.0", 0, "0"), Reply::failed(-95));
    QCOMPARE(bench.ask(MessageType::Write, device + "/PIO.BYTE", 0, "255"), Reply::failed(-95));
    QCOMPARE(ds2408.latches(), quint8(0x7F));
    // Registers that fail their check twice are no value.
    ds2408.damageCrcs(2);
    // Registers damaged on both reads give -22.
    QCOMPARE(bench.read(device + "/sensed.3"), Reply::failed(-22));
}

void BusNamespaceTest::counterServedAsOwserverServesIt() {
    NamespaceBench bench(true);
    sim::Ds2423& ds2423 = bench.bus().addDs2423(sim::romCode(0x1D, 5));
    const QByteArray device = "/1D.050000000000";
    // Debian's owserver lists a DS2423 so, aggregates first; its pages/ and mincount are not
    // served here.
    QCOMPARE(entriesOf(bench.ask(MessageType::DirAll, device)),
             prefixed(device, {"address", "alias", "counter.ALL", "counter.A", "counter.B", "crc8",
                               "family", "id", "locator", "memory", "r_address", "r_id",
                               "r_locator", "type"}));
    QCOMPARE(bench.read(device + "/type"), Reply::value("DS2423"));

    // 1200 falling edges on counter A, and 2^32 − 1 on B, the most a 32-bit count holds.
    ds2423.countFallingEdges(0, 1200);
    // 4294967295 fills ten of the twelve characters. ALL joins the padded fields with a comma.
    ds2423.countFallingEdges(1, 0xFFFFFFFF);
    const struct {
        const char* property;
        QByteArray value;
    } values[] = {
        {"counter.A", "        1200"},
        {"counter.B", "  4294967295"},
        {"counter.ALL", "        1200,  4294967295"},
        // owserver's older names answer the same.
        {"counters.A", "        1200"},
        {"counters.ALL", "        1200,  4294967295"},
    };
    for (const auto& [property, value] : values)
        QCOMPARE(bench.read(device + '/' + property), Reply::value(value));
    // kTrim trims each field of ALL, not just the whole value.
    QCOMPARE(bench.read(device + "/counter.ALL", flag::kTrim), Reply::value("1200,4294967295"));
    // A pulse comes at any moment: each read asks the device.
    ds2423.countFallingEdges(0);
    // One more edge gives 1201, read from the device.
    QCOMPARE(bench.read(device + "/counter.A"), Reply::value("        1201"));

    QByteArray memory;
    // 512 bytes whose values repeat every 251 bytes, so no two 32-byte stretches hold the same
    // bytes.
    for (int i = 0; i < 512; ++i)
        memory += static_cast<char>(i % 251);
    ds2423.setMemory(0, memory);
    // memory answers all 512 bytes raw.
    QCOMPARE(bench.read(device + "/memory"), Reply::value(memory));

    // Counters are read-only: -95.
    QCOMPARE(bench.ask(MessageType::Write, device + "/counter.A", 0, "1"), Reply::failed(-95));
    // Pages that fail their check in both reads are no value.
    ds2423.damagePageCrcs(4);
    // Pages failing their check on both reads give -22.
    QCOMPARE(bench.read(device + "/counter.B"), Reply::failed(-22));
    ds2423.damagePageCrcs(2, 15);
    QCOMPARE(bench.read(device + "/memory"), Reply::failed(-22));
    // The damage given for the memory read has not reached counter.B, which reads its count again.
    QCOMPARE(bench.read(device + "/counter.B"), Reply::value("  4294967295"));
}

void BusNamespaceTest::monitorServedAsOwserverServesIt() {
    NamespaceBench bench(true);
    // Starts at 20.0 °C.
    sim::Ds2438& ds2438 = bench.bus().addDs2438(sim::romCode(0x26, 5), 20.0);
    const QByteArray device = "/26.050000000000";
    // Debian's owserver lists a DS2438 so, capitals first; its other sensors' directories
    // (HIH4000/ ...), the current and the time stamps are not served here.
    QCOMPARE(
        entriesOf(bench.ask(MessageType::DirAll, device)),
        prefixed(device, {"VAD", "VDD", "address", "alias", "crc8", "family", "humidity", "id",
                          "locator", "r_address", "r_id", "r_locator", "temperature", "type"}));
    // Its type is answered like every other device's.
    QCOMPARE(bench.read(device + "/type"), Reply::value("DS2438"));
    // The bus's listing tells that it converts voltages at once too (owserver's 4000h).
    QCOMPARE(bench.ask(MessageType::DirAll, "/").abilities(), 0xC002);

    // The values Debian's owserver gave for this device at 20 and 35.5 degC.
    const struct {
        // Each row reads with its own flags.
        const char* property;
        quint32 flags;
        QByteArray value;
    } values[] = {
        {"temperature", 0, "          20"},
        {"VAD", 0, "        2.37"},
        {"VDD", 0, "           5"},
        {"humidity", 0, "     50.0743"},
        {"VAD", flag::kTrim, "2.37"},
        // Only the temperature takes the client's scale.
        {"temperature", 0x10000, "          68"},
        {"VDD", 0x10000, "           5"},
    };
    // 20 °C in Fahrenheit is 20 × 9/5 + 32 = 68. VDD ignores the scale.
    for (const auto& [property, flags, value] : values)
        QCOMPARE(bench.read(device + '/' + property, flags), Reply::value(value));
    // Each read converts afresh.
    ds2438.setTemperature(35.5);
    // humidity follows the temperature: at 35.5 °C the same VAD and VDD give 51.7887.
    QCOMPARE(bench.read(device + "/humidity"), Reply::value("     51.7887"));
    ds2438.setVad(3.1);
    // 3.1 prints with one decimal, padded to 12.
    QCOMPARE(bench.read(device + "/VAD"), Reply::value("         3.1"));

    // VAD is read-only: -95.
    QCOMPARE(bench.ask(MessageType::Write, device + "/VAD", 0, "1"), Reply::failed(-95));
    // Scratchpads that fail their check twice are no value; a device without a supply no humidity.
    ds2438.damageScratchpadCrcs(2);
    // Both scratchpad reads fail their check, giving -22.
    QCOMPARE(bench.read(device + "/temperature"), Reply::failed(-22));
    // With VDD at 0, humidity is refused, while VDD itself reads 0.
    ds2438.setVdd(0);
    QCOMPARE(bench.read(device + "/humidity"), Reply::failed(-22));
    QCOMPARE(bench.read(device + "/VDD"), Reply::value("           0"));
}

// Provides the QCoreApplication that awaitReply's processEvents needs.
QTEST_GUILESS_MAIN(BusNamespaceTest)
#include "tst_bus_namespace.moc"
