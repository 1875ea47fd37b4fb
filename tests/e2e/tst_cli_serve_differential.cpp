// Debian's owserver is the reference for its own protocol: it runs on the DS2480B simulator and
// answers a list of requests (every path quentaris-cli serve has, several flag words, sizes and
// offsets, errors); quentaris-cli serve answers the same list on a simulator of its own with
// the same bus, and the answers are compared byte for byte. Where they differ on purpose the
// list says why, and the test checks that they still do.

#include "FreePort.h"
#include "OwserverMessages.h"
#include "PeerPrograms.h"
#include "ServeProcess.h"
#include "SimulatorProcess.h"
#include "sim/RomCode.h"
#include "sim/TemperatureSensor.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr int kRead = 2;
constexpr int kWrite = 3;
constexpr int kDir = 4;
constexpr int kSize = 5;
constexpr int kPresent = 6;
constexpr int kDirAll = 7;
constexpr int kGet = 8;
constexpr int kDirAllSlash = 9;
constexpr quint32 kSpecialDirectories = 0x02;
constexpr quint32 kTrim = 0x40;
constexpr quint32 kFahrenheit = 0x10000;
constexpr quint32 kKelvin = 0x20000;
constexpr quint32 kRankine = 0x30000;

// The demo's bus, two more DS18B20, a DS2413, a DS2423 whose input A has counted 1200 pulses, a
// DS2438 at 21.5 degC with its humidity sensor at the simulator's VAD and VDD and a DS2408: one
// DS18B20 never converts (the power-on 85 degC), one's scratchpads all come damaged, at 72 degC,
// between its alarm limits.
const sim::RomCode kPowerOn = sim::romCode(0x28, 7);
const sim::RomCode kDamaged = sim::romCode(0x28, 8);
QStringList simulatorOptions() {
    return {
        "--adapter",
        "ds2480b",
        "--slaves",
        "28@21.5,28@-10.125,28@25.0625,10@25,22@0.5,01,28:7@30,28:8@72,3A:9,1D:A@1200,26:B@21.5,"
        "29:C,42:D@23.5",
        "--power-on",
        sim::romIdText(kPowerOn),
        "--damage-scratchpad",
        sim::romIdText(kDamaged)};
}
const QList<sim::RomCode> kSlaves = {sim::romCode(0x28, 1),
                                     sim::romCode(0x28, 2),
                                     sim::romCode(0x28, 3),
                                     sim::romCode(0x10, 4),
                                     sim::romCode(0x22, 5),
                                     sim::romCode(0x01, 6),
                                     kPowerOn,
                                     kDamaged,
                                     sim::romCode(0x3A, 9),
                                     sim::romCode(0x1D, 0xA),
                                     sim::romCode(0x26, 0xB),
                                     sim::romCode(0x42, 0xD),
                                     sim::romCode(0x29, 0xC)};

// Where Quentaris answers otherwise on purpose, and how: each turns owserver's answer into the
// one expected of Quentaris.
enum class Difference {
    None,
    // owserver lists its own directories too: bus.0, settings, system, statistics, structure.
    OwnDirectories,
    // owserver lists errata/, the DS18B20's factory trim registers, which are not served here.
    Errata,
    // owserver lists more of /simultaneous/ than temperature (voltage, presence, ...).
    Simultaneous,
    // A sensor that has not converted since power-on reads 85 degC: owserver gives it as a
    // temperature, Quentaris as an error (-22), as it does a damaged reading.
    PowerOn,
    // owserver lists a DS2423's pages/ (each page and its counter) and mincount, not served here.
    Ds2423Pages,
    // owserver lists more of a DS2438 than its temperature, VAD, VDD and humidity: a directory
    // for each other sensor it could carry (HIH4000/, MultiSensor/, ...), the current and its
    // settings, the time stamps, pages/. Not served here.
    Ds2438Extras,
    // owserver lists a DS28EA00's PIO.*, latch.* and sensed.*: not served here, its PIOA and PIOB
    // are the chain's DONE and EN, and a PIO write would cut the chain its order relies on.
    Ds28ea00Pio,
    // owserver lists more of a DS2408 than its PIO, sensed pins and activity latches: the LCD
    // directories LCD_H/ and LCD_M/ (a display it may drive), strobe, por, power, set_alarm
    // (the conditional search) and out_of_testmode. Not served here: this program drives no
    // display, and it reads the channels only.
    Ds2408Extras,
};

// What owserver lists of a DS2438 that is not served here.
const QSet<QByteArray> kDs2438Extras = {
    "B1-R1-A",   "CA",         "EE",          "HIH3600", "HIH4000", "HIH5030",
    "HTM1735",   "IAD",        "MultiSensor", "S3-R1-A", "date",    "disconnect",
    "endcharge", "latesttemp", "offset",      "pages",   "udate",   "vis"};

// What owserver lists of a DS2408 that is not served here.
const QSet<QByteArray> kDs2408Extras = {"LCD_H", "LCD_M",     "out_of_testmode", "por",
                                        "power", "set_alarm", "strobe"};

QString reason(Difference difference) {
    switch (difference) {
    case Difference::None:
        return {};
    case Difference::OwnDirectories:
        return "owserver lists its own directories bus.0, settings, system, statistics, structure";
    case Difference::Errata:
        return "owserver lists errata/, the DS18B20's trim registers, not served here";
    case Difference::Simultaneous:
        return "owserver lists more of /simultaneous/ than temperature";
    case Difference::PowerOn:
        return "the power-on 85 degC: owserver gives it, Quentaris answers an error (-22)";
    case Difference::Ds2423Pages:
        return "owserver lists a DS2423's pages/ and mincount, not served here";
    case Difference::Ds2438Extras:
        return "owserver lists a DS2438's other sensors' directories (HIH4000/ ...), its current, "
               "settings, time stamps and pages/, not served here";
    case Difference::Ds28ea00Pio:
        return "owserver lists a DS28EA00's PIO.*, latch.* and sensed.*, not served here: the pins "
               "carry its chain";
    case Difference::Ds2408Extras:
        return "owserver lists a DS2408's LCD_H/, LCD_M/, strobe, por, power, set_alarm and "
               "out_of_testmode, not served here: no display, the channels are only read";
    }
    return {};
}

// The entries, by their last name, that owserver lists and Quentaris leaves out: exactly these,
// so that an entry either side starts or stops listing fails the comparison.
QSet<QByteArray> leftOut(Difference difference) {
    switch (difference) {
    case Difference::None:
    case Difference::PowerOn:
        break;
    case Difference::OwnDirectories:
        return {"bus.0", "settings", "system", "statistics", "structure"};
    case Difference::Errata:
        return {"errata"};
    case Difference::Simultaneous:
        return {"iblss", "present", "present_ds2400", "single", "single_ds2400", "voltage"};
    case Difference::Ds2423Pages:
        return {"pages", "mincount"};
    case Difference::Ds2438Extras:
        return kDs2438Extras;
    case Difference::Ds28ea00Pio:
        return {"PIO.A",     "PIO.B",      "PIO.ALL",  "PIO.BYTE", "latch.A",    "latch.B",
                "latch.ALL", "latch.BYTE", "sensed.A", "sensed.B", "sensed.ALL", "sensed.BYTE"};
    case Difference::Ds2408Extras:
        return kDs2408Extras;
    }
    return {};
}

// "/28.010000000000/errata/" is "errata".
QByteArray lastName(QByteArray entry) {
    if (entry.endsWith('/'))
        entry.chop(1);
    return entry.mid(entry.lastIndexOf('/') + 1);
}

// A listing's one message without the entries named in `names`; `found` gets the names it had.
QByteArray listingWithout(const QByteArray& message, const QSet<QByteArray>& names,
                          QSet<QByteArray>& found) {
    QByteArrayList entries = message.mid(kOwserverHeaderBytes).chopped(1).split(',');
    entries.removeIf([&](const QByteArray& entry) {
        const QByteArray name = lastName(entry);
        if (!names.contains(name))
            return false;
        found.insert(name);
        return true;
    });
    const QByteArray joined = entries.join(',');
    QByteArray filtered = message.left(kOwserverHeaderBytes) + joined + '\0';
    qToBigEndian(qint32(joined.size() + 1), filtered.data() + 4);
    qToBigEndian(qint32(joined.size()), filtered.data() + 16);
    return filtered;
}

// owserver's answer as Quentaris gives it; empty when owserver's answer no longer shows the
// difference (a listing without one of the names left out, or no power-on temperature).
QList<QByteArray> expectedOfQuentaris(Difference difference, QList<QByteArray> answer) {
    if (difference == Difference::None)
        return answer;
    if (difference == Difference::PowerOn) {
        const QList<QByteArray> refused = {owserverWords({0, 0, -22, 0, 0, 0})};
        return answer == refused ? QList<QByteArray>{} : refused;
    }
    QSet<QByteArray> found;
    answer[0] = listingWithout(answer.value(0), leftOut(difference), found);
    return found == leftOut(difference) ? answer : QList<QByteArray>{};
}

struct Case {
    QByteArray request;
    QString name;
    Difference difference;
};

// The requests in the order both servers get them.
QList<Case> requestList() {
    QList<Case> cases;
    const auto add = [&](int type, const QByteArray& path, quint32 flags = 0,
                         Difference difference = Difference::None, qint32 size = 65536,
                         qint32 offset = 0, const QByteArray& value = {}) {
        cases.append({owserverRequest(type, path, flags, size, offset, value),
                      QStringLiteral("type %1 %2 flags %3 size %4 offset %5 %6")
                          .arg(type)
                          .arg(QString::fromLatin1(path))
                          .arg(flags, 0, 16)
                          .arg(size)
                          .arg(offset)
                          .arg(QString::fromLatin1(value)),
                      difference});
    };
    for (const int type : {kDirAll, kDir, kDirAllSlash, kGet})
        add(type, "/");
    add(kDirAll, "/", kSpecialDirectories, Difference::OwnDirectories);
    for (quint32 format = 1; format <= 5; ++format)
        add(kDirAll, "/", format << 24);
    add(kDirAll, "/uncached");
    add(kDirAll, "/uncached/", 0x03000000);

    for (const sim::RomCode& code : kSlaves) {
        const QByteArray name = owfsName(code).toLatin1();
        const QByteArray device = '/' + name;
        const bool sensor = sim::isTemperatureFamily(code[0]);
        add(kDirAll, device, 0,
            sensor            ? Difference::Errata
            : code[0] == 0x1D ? Difference::Ds2423Pages
            : code[0] == 0x26 ? Difference::Ds2438Extras
            : code[0] == 0x42 ? Difference::Ds28ea00Pio
            : code[0] == 0x29 ? Difference::Ds2408Extras
                              : Difference::None);
        add(kPresent, device);
        QList<QByteArray> properties = {"address",   "alias",   "crc8",      "family",
                                        "id",        "locator", "r_address", "r_id",
                                        "r_locator", "type",    "present"};
        if (sensor)
            properties +=
                {"power", "temperature", "templow", "temphigh", "scratchpad", "latesttemp"};
        // owserver lists no scratchpad of a DS28EA00.
        if (code[0] == 0x42)
            properties += {"power", "temperature", "templow", "temphigh", "latesttemp"};
        if (code[0] == 0x28 || code[0] == 0x22 || code[0] == 0x42)
            properties += {"tempres",       "temperature9",  "temperature10",
                           "temperature11", "temperature12", "fasttemp"};
        if (code[0] == 0x3A)
            properties += {"PIO.A",    "PIO.B",    "PIO.ALL",    "PIO.BYTE",
                           "sensed.A", "sensed.B", "sensed.ALL", "sensed.BYTE"};
        // counters.* are owserver's older names, read but not listed.
        if (code[0] == 0x1D)
            properties += {"counter.A",  "counter.B",    "counter.ALL", "counters.A",
                           "counters.B", "counters.ALL", "memory"};
        if (code[0] == 0x26)
            properties += {"temperature", "VAD", "VDD", "humidity"};
        if (code[0] == 0x29) {
            for (const char* kind : {"PIO", "sensed", "latch"}) {
                for (const char* channel : {"0", "1", "2", "3", "4", "5", "6", "7", "ALL", "BYTE"})
                    properties.append(QByteArray(kind) + '.' + channel);
            }
        }
        for (const QByteArray& property : properties) {
            const bool powerOn =
                code == kPowerOn && (property.startsWith("temperature") ||
                                     property == "latesttemp" || property == "fasttemp");
            add(kRead, device + '/' + property, 0,
                powerOn ? Difference::PowerOn : Difference::None);
        }
    }
    add(kDirAllSlash, "/01.060000000000");
    add(kDir, "/01.060000000000");
    add(kDirAllSlash, "/28.010000000000", 0, Difference::Errata);

    // Scales, trimmed numbers, other names of the same device.
    for (const quint32 scale : {kFahrenheit, kKelvin, kRankine}) {
        add(kRead, "/28.030000000000/temperature", scale);
        add(kRead, "/22.050000000000/temperature", scale);
        add(kRead, "/28.020000000000/templow", scale);
    }
    add(kRead, "/28.010000000000/temperature", kTrim);
    add(kRead, "/28.010000000000/tempres", kTrim);
    add(kRead, "/2801000000000029/type");
    add(kRead, "/28.010000000000.29/type");
    add(kRead, "/uncached/28.020000000000/temperature");
    add(kRead, "/uncached/10.040000000000/temphigh");
    add(kRead, "/uncached/3A.090000000000/sensed.BYTE");
    add(kRead, "/3A.090000000000/PIO.BYTE", kTrim);
    add(kRead, "/29.0C0000000000/sensed.BYTE", kTrim);
    add(kRead, "/uncached/29.0C0000000000/latch.ALL");
    add(kRead, "/29.0C0000000000/PIO.BYTE", 0, Difference::None, 5, 4);
    add(kRead, "/1D.0A0000000000/counter.ALL", kTrim);
    add(kRead, "/uncached/1D.0A0000000000/counter.A");
    add(kRead, "/1D.0A0000000000/memory", 0, Difference::None, 40, 500);
    add(kWrite, "/1D.0A0000000000/counter.A", 0, Difference::None, 0, 0, "1");
    add(kRead, "/26.0B0000000000/temperature", kFahrenheit);
    add(kRead, "/42.0D0000000000/temperature", kFahrenheit);
    add(kRead, "/uncached/42.0D0000000000/temperature11", kTrim);
    add(kRead, "/26.0B0000000000/VDD", kFahrenheit);
    add(kRead, "/uncached/26.0B0000000000/humidity", kTrim);
    add(kRead, "/26.0B0000000000/VAD", 0, Difference::None, 3, 7);
    add(kWrite, "/26.0B0000000000/VAD", 0, Difference::None, 0, 0, "1");
    add(kDirAll, "/uncached/28.010000000000", 0, Difference::Errata);
    add(kPresent, "/uncached/28.010000000000");

    // Parts of values.
    const Difference none = Difference::None;
    add(kRead, "/28.010000000000/address", 0, none, 4, 2);
    add(kRead, "/28.010000000000/temperature", 0, none, 5, 0);
    add(kRead, "/28.010000000000/temperature", 0, none, 12, 4);
    add(kRead, "/28.010000000000/address", 0, none, 100, 20);
    add(kRead, "/28.010000000000/address", 0, none, 0, 0);

    // Every sensor has converted: those below TL (70 degC) are in alarm.
    add(kDirAll, "/alarm");
    add(kDir, "/alarm");
    add(kDirAll, "/simultaneous", 0, Difference::Simultaneous);
    add(kRead, "/simultaneous/temperature");
    add(kPresent, "/");

    // Errors.
    add(kRead, "/28.AAAAAAAAAAAA/type");
    add(kPresent, "/28.AAAAAAAAAAAA");
    add(kRead, "/28.010000000000/nonsense");
    add(kRead, "/01.060000000000/temperature");
    add(kRead, "/28.010000000000.30/type");
    add(kRead, "/28.010000000000/type/");
    add(kRead, "/nonsense");
    add(kRead, "/");
    add(kRead, "/28.010000000000");
    add(kDirAll, "/28.010000000000/type");
    add(kDir, "/28.010000000000/temperature");
    add(kSize, "/28.010000000000/temperature");
    add(99, "/");
    for (const QByteArray path : {"/28.010000000000/templow", "/28.010000000000/tempres",
                                  "/28.010000000000/type", "/simultaneous/temperature", "/"})
        add(kWrite, path, 0, none, 0, 0, "10");
    add(kWrite, "/28.010000000000/nonsense", 0, none, 0, 0, "10");
    add(kWrite, "/3A.090000000000/PIO.A", 0, none, 0, 0, "1");
    add(kWrite, "/29.0C0000000000/PIO.3", 0, none, 0, 0, "1");
    return cases;
}

QList<QList<QByteArray>> answersOf(quint16 port, const QList<Case>& cases) {
    QList<QList<QByteArray>> answers;
    for (const Case& each : cases)
        answers.append(owserverAnswer(owserverExchange(port, each.request)));
    return answers;
}

QByteArray shown(const QList<QByteArray>& answer) {
    QByteArrayList parts;
    for (const QByteArray& message : answer)
        parts.append(message.left(kOwserverHeaderBytes).toHex(' ') + " | " +
                     message.mid(kOwserverHeaderBytes));
    return parts.join(" / ");
}

} // namespace

class ServeDifferentialTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void answersAsOwserverDoes();

private:
    // owserver's answers to the list; empty after a try that went wrong, with `failure` saying why.
    QList<QList<QByteArray>> owserverAnswers(const QList<Case>& cases, QString& failure);
    QTemporaryDir folder_;
};

void ServeDifferentialTest::initTestCase() {
    QVERIFY(folder_.isValid());
    QVERIFY2(!program("owserver").isEmpty(), "owserver is not installed (package owserver)");
}

QList<QList<QByteArray>> ServeDifferentialTest::owserverAnswers(const QList<Case>& cases,
                                                                QString& failure) {
    QTemporaryDir folder;
    SimulatorProcess simulator(folder.path(), 1, simulatorOptions());
    const std::optional<quint16> port = freePort();
    if (!simulator.serving() || !port) {
        failure = "no simulator or no free port";
        return {};
    }
    const QString configuration = folder.filePath("owfs.conf");
    QFile(configuration).open(QIODevice::WriteOnly);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", QUENTARIS_SERIAL_LINE_FLUSH);
    // Read-only as Quentaris is without --writable, so that their refusals compare.
    OwserverProcess owserver(program("owserver"), folder.filePath("ports/COM1"), *port,
                             configuration, {"--readonly"}, environment);
    QStringList expected;
    for (const sim::RomCode& code : kSlaves)
        expected << '/' + owfsName(code);
    expected.sort();
    const auto listing = [&] {
        const QList<QByteArray> answer =
            owserverAnswer(owserverExchange(*port, owserverRequest(kDirAll, "/uncached")));
        QStringList names = QString::fromLatin1(answer.value(0).mid(kOwserverHeaderBytes))
                                .remove(QChar(0))
                                .remove("/uncached")
                                .split(',');
        names.sort();
        return names;
    };
    // It takes a moment to listen; a detection that went wrong shows as a bus without slaves.
    QStringList found;
    for (int attempt = 0; attempt < 50 && found != expected && owserver.running(); ++attempt) {
        found = listing();
        if (found != expected)
            QTest::qWait(200);
    }
    if (found != expected) {
        failure = "owserver found " + found.join(' ') + "\n" + owserver.output();
        return {};
    }
    const QList<QList<QByteArray>> answers = answersOf(*port, cases);
    // Still in step with its device at the end: every answer came from the bus as it is.
    if (listing() != expected) {
        failure = "owserver lost its bus during the list\n" + owserver.output();
        return {};
    }
    return answers;
}

void ServeDifferentialTest::answersAsOwserverDoes() {
    const QList<Case> cases = requestList();
    QString failure;
    QList<QList<QByteArray>> reference;
    for (int attempt = 1; attempt <= 3 && reference.isEmpty(); ++attempt) {
        reference = owserverAnswers(cases, failure);
        if (reference.isEmpty())
            qWarning("owserver, try %d of 3: %s", attempt, qPrintable(failure));
    }
    QVERIFY2(!reference.isEmpty(), qPrintable(failure));

    SimulatorProcess simulator(folder_.path(), 2, simulatorOptions());
    QVERIFY(simulator.serving());
    ServeProcess served({"serve", "--folder", folder_.path(), "--port", "2", "--interface",
                         "ds2480b", "--listen", "127.0.0.1:0"});
    QVERIFY2(served.port() != 0, served.errors().constData());
    const QList<QList<QByteArray>> ours = answersOf(served.port(), cases);

    QStringList unexpected;
    for (qsizetype index = 0; index < cases.size(); ++index) {
        const Case& each = cases[index];
        const QList<QByteArray> expected = expectedOfQuentaris(each.difference, reference[index]);
        const QString both = QStringLiteral("%1\n  owserver:  %2\n  Quentaris: %3")
                                 .arg(each.name, QString::fromLatin1(shown(reference[index])),
                                      QString::fromLatin1(shown(ours[index])));
        if (expected.isEmpty())
            unexpected.append(QStringLiteral("difference gone: ") + reason(each.difference) +
                              " -- " + both);
        else if (ours[index] != expected)
            unexpected.append(QStringLiteral("not as expected: ") + both);
    }
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
}

QTEST_GUILESS_MAIN(ServeDifferentialTest)
#include "tst_cli_serve_differential.moc"
