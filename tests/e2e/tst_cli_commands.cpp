#include "CliProcess.h"
#include "ProgramFolder.h"
#include "SimulatorProcess.h"
#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "sim/RomCode.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr int kPort = 3;

QString demoId(int family, int serial) {
    return sim::romIdText(sim::romCode(quint8(family), quint64(serial)));
}

// The demo bus's sensors and what they read; its sixth slave has no sensor.
QMap<QString, double> demoReadings() {
    return {{demoId(0x28, 1), 21.5},
            {demoId(0x28, 2), -10.125},
            {demoId(0x28, 3), 25.0625},
            {demoId(0x10, 4), 25.0},
            {demoId(0x22, 5), 0.5}};
}

QStringList lines(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("\r?\n")),
                                          Qt::SkipEmptyParts);
}

// Each line as a JSON object; an empty list when one is not.
QList<QJsonObject> jsonLines(const QByteArray& bytes) {
    QList<QJsonObject> objects;
    for (const QString& line : lines(bytes)) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        if (!document.isObject())
            return {};
        objects << document.object();
    }
    return objects;
}

QStringList withFolder(QStringList arguments, const QString& folder) {
    arguments.replaceInStrings(QStringLiteral("{folder}"), folder);
    return arguments;
}

} // namespace

class TestCliCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void exitCodes_data();
    void exitCodes();
    void measureInEachFormat_data();
    void measureInEachFormat();
    void measureGivesACounterItsValues();
    void searchListsFamiliesAndIdChecks();
    void searchSavesWhatMeasureThenReads();
    void searchOnABusThatChangedSavesNothing_data();
    void searchOnABusThatChangedSavesNothing();
    void portsTellWhereTheInterfaceAnswers_data();
    void portsTellWhereTheInterfaceAnswers();
    void deviceGivenByItsPath();

private:
    QString folder() const { return folder_->path(); }
    bool serve(const QStringList& simOptions) {
        simulator_ = std::make_unique<SimulatorProcess>(folder(), kPort, simOptions);
        return simulator_->serving();
    }
    QString portLink() const { return folder_->filePath(QStringLiteral("ports/COM%1").arg(kPort)); }

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<SimulatorProcess> simulator_;
};

void TestCliCommands::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

void TestCliCommands::cleanup() {
    simulator_.reset();
    folder_.reset();
}

void TestCliCommands::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<bool>("portHeld");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told"); // part of stderr; empty: stderr stays empty

    const QStringList check{"check", "--folder", "{folder}", "--port", "3"};
    const QStringList measure{"measure", "--folder", "{folder}", "--port", "3"};
    QTest::newRow("ready") << check << QStringList() << false << 0 << "";
    QTest::newRow("interface silent")
        << check << QStringList{"--silent"} << false << 4 << "INTERFACE antwortet nicht !";
    QTest::newRow("line shorted") << check << QStringList{"--shorted"} << false << 5
                                  << "Kurzschluss gegen GND ?";
    QTest::newRow("no presence pulse")
        << check << QStringList{"--no-presence"} << false << 6 << "SLAVE antwortet nicht !";
    QTest::newRow("port with a missing device")
        << QStringList{"check", "--folder", "{folder}", "--port", "5"} << QStringList() << false
        << 2 << "ports/COM5 zeigt darauf";
    QTest::newRow("port held by another program")
        << check << QStringList() << true << 3 << "wird von einem anderen Programm benutzt";
    QTest::newRow("search on a silent interface")
        << QStringList{"search", "--folder", "{folder}", "--port", "3"} << QStringList{"--silent"}
        << false << 4 << "INTERFACE antwortet nicht !";
    QTest::newRow("measure: all readings checked") << measure << QStringList() << false << 0 << "";
    QTest::newRow("measure: a scratchpad damaged on every read")
        << measure << QStringList{"--damage-scratchpad", demoId(0x28, 2)} << false << 7 << "";
    QTest::newRow("measure: a power-on value")
        << measure << QStringList{"--power-on", demoId(0x10, 4)} << false << 7 << "";
    QTest::newRow("measure: a slave whose ROM id fails its check")
        << measure << QStringList{"--damage-rom", demoId(0x28, 2)} << false << 7 << "";
    QTest::newRow("export without a log")
        << QStringList{"export", "--folder", "{folder}"} << QStringList() << false << 8 << "no log";
    const QStringList ds2480b = adapterOption(InterfaceKind::Ds2480b);
    QTest::newRow("DS2480B: ready")
        << check + QStringList{"--interface", "ds2480b"} << ds2480b << false << 0 << "";
    QTest::newRow("DS2480B: line shorted")
        << check + QStringList{"--interface", "ds2480b"} << ds2480b + QStringList{"--shorted"}
        << false << 5 << "Kurzschluss gegen GND ?";
    // Named neither on the command line nor in QUENTARIS.ini, the interface is asked for both.
    QTest::newRow("DS2480B found without --interface") << check << ds2480b << false << 0 << "";
    QTest::newRow("search on a DS2480B found without --interface")
        << QStringList{"search", "--folder", "{folder}", "--port", "3"} << ds2480b << false << 0
        << "";
    // Asked in frames, the DS2480B stays silent.
    QTest::newRow("DS2480B asked as the bus interface")
        << check + QStringList{"--interface", "quentaris"} << ds2480b << false << 4
        << "INTERFACE antwortet nicht !";

    const struct {
        const char* name;
        QStringList arguments;
    } usage[] = {
        {"no command", {"--folder", "{folder}"}},
        {"unknown command", {"frobnicate", "--folder", "{folder}"}},
        {"unknown option", {"check", "--folder", "{folder}", "--colour"}},
        {"port zero", {"check", "--folder", "{folder}", "--port", "0"}},
        {"port and device",
         {"check", "--folder", "{folder}", "--port", "3", "--device", "/dev/null"}},
        {"unknown format", {"check", "--folder", "{folder}", "--format", "xml"}},
        {"unknown interface kind", {"check", "--folder", "{folder}", "--interface", "ds2490"}},
        {"a rate the DS2480B does not have", {"check", "--folder", "{folder}", "--baud", "4800"}},
        {"baud for export", {"export", "--folder", "{folder}", "--baud", "9600"}},
        {"option of another command", {"measure", "--folder", "{folder}", "--save"}},
        {"ROM id that is no hex", {"measure", "--folder", "{folder}", "28XYZ00000000001"}},
        {"ROM id too short", {"measure", "--folder", "{folder}", "2800000001"}},
        {"arguments to check", {"check", "--folder", "{folder}", "extra"}},
        {"watch without interval", {"watch", "--folder", "{folder}"}},
        {"watch with interval zero", {"watch", "--folder", "{folder}", "--interval", "0"}},
        {"mqtt user without mqtt",
         {"watch", "--folder", "{folder}", "--interval", "5", "--mqtt-user", "u"}},
        {"export as JSON", {"export", "--folder", "{folder}", "--format", "json"}},
        {"time that is no ISO 8601", {"export", "--folder", "{folder}", "--since", "yesterday"}},
        {"missing folder", {"check", "--folder", "/nonexistent/quentaris"}},
    };
    for (const auto& [name, arguments] : usage)
        QTest::newRow(name) << arguments << QStringList() << false << 1 << "quentaris-cli: ";
}

void TestCliCommands::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, simOptions);
    QFETCH(bool, portHeld);
    QFETCH(int, exitCode);
    QFETCH(QString, told);
    QVERIFY(serve(simOptions));
    QVERIFY(QFile::link(folder_->filePath(QStringLiteral("missing")),
                        folder_->filePath(QStringLiteral("ports/COM5"))));
    // Another program on the port: a second process, as the windowed program would be.
    QtSerialPort holder(PortMap(folder(), {}));
    QVERIFY(holder.setPortNumber(kPort));
    if (portHeld)
        QVERIFY(holder.open());

    const CliResult result = runCli(withFolder(arguments, folder()));

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    if (told.isEmpty())
        QCOMPARE(result.err, QByteArray());
    else
        QVERIFY2(result.err.contains(told.toUtf8()), result.err.constData());
    // An interface that cannot be reached is never mistaken for a silent one.
    if (exitCode == 2 || exitCode == 3)
        QVERIFY(!result.err.contains("INTERFACE"));
}

void TestCliCommands::measureInEachFormat_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("text") << "text";
    QTest::newRow("csv") << "csv";
    QTest::newRow("json") << "json";
}

void TestCliCommands::measureInEachFormat() {
    QFETCH(QString, format);
    QVERIFY(serve({}));
    QVERIFY(QDir(folder()).mkdir(QStringLiteral("SLAVES")));
    const QString commented = demoId(0x28, 3);
    QVERIFY(ProgramFolder::write(folder_->filePath(QStringLiteral("SLAVES/%1.txt").arg(commented)),
                                 "=Kessel, Vorlauf\r\n"));

    const CliResult result =
        runCli({"measure", "--folder", folder(), "--port", "3", "--format", format});
    QCOMPARE(result.exitCode, 0);

    QMap<QString, double> celsius;
    QMap<QString, QString> comments;
    QSet<QString> verdicts;
    if (format == QLatin1String("json")) {
        const QList<QJsonObject> objects = jsonLines(result.out);
        QCOMPARE(objects.size(), 5);
        for (const QJsonObject& object : objects) {
            const QString romId = object.value(QStringLiteral("rom_id")).toString();
            celsius.insert(romId, object.value(QStringLiteral("celsius")).toDouble());
            comments.insert(romId, object.value(QStringLiteral("comment")).toString());
            verdicts << object.value(QStringLiteral("verdict")).toString();
            // The demo's DS18B20s and DS1822 run at the factory's 12 bits; a DS18S20 has none.
            QCOMPARE(object.value(QStringLiteral("resolution")).toInt(),
                     romId.endsWith(QLatin1String("10")) ? 0 : 12);
            QCOMPARE(object.value(QStringLiteral("power")).toString(), QStringLiteral("external"));
            QCOMPARE(object.value(QStringLiteral("quantity")).toString(),
                     QStringLiteral("temperature"));
            QCOMPARE(object.value(QStringLiteral("unit")).toString(), QString::fromUtf8("\u00B0C"));
            QCOMPARE(object.value(QStringLiteral("value")),
                     object.value(QStringLiteral("celsius")));
            QVERIFY(QDateTime::fromString(object.value(QStringLiteral("time")).toString(),
                                          Qt::ISODateWithMs)
                        .isValid());
        }
    } else if (format == QLatin1String("csv")) {
        QStringList rows = lines(result.out);
        QCOMPARE(rows.takeFirst(), QStringLiteral("time,rom_id,celsius,verdict,comment,resolution,"
                                                  "power,quantity,unit,value"));
        QCOMPARE(rows.size(), 5);
        for (const QString& row : rows) {
            // The comment holds the only comma inside quotes.
            const QStringList fields = row.section(QLatin1Char('"'), 0, 0).split(QLatin1Char(','));
            const QStringList all = row.split(QLatin1Char(','));
            QCOMPARE(all.sliced(all.size() - 3),
                     (QStringList{"temperature", QString::fromUtf8("\u00B0C"), fields[2]}));
            celsius.insert(fields[1], fields[2].toDouble());
            verdicts << fields[3];
            comments.insert(fields[1], row.section(QLatin1Char('"'), 1, 1));
        }
    } else {
        const QStringList rows = lines(result.out);
        QCOMPARE(rows.size(), 5);
        for (const QString& row : rows) {
            const QStringList fields = row.split(QStringLiteral("  "));
            QVERIFY2(fields[2].endsWith(QString::fromUtf8(" \u00B0C")), qPrintable(row));
            celsius.insert(fields[1], fields[2].chopped(3).toDouble());
            verdicts << fields[3];
            comments.insert(fields[1], fields.value(4));
        }
    }
    QCOMPARE(celsius, demoReadings());
    QCOMPARE(verdicts, QSet<QString>{QStringLiteral("checked")});
    // Only CSV, which a spreadsheet opens, keeps a text from being taken for a formula.
    QCOMPARE(comments.value(commented), format == QLatin1String("csv")
                                            ? QStringLiteral("'=Kessel, Vorlauf")
                                            : QStringLiteral("=Kessel, Vorlauf"));
    QCOMPARE(comments.value(demoId(0x28, 1)), QString());
}

void TestCliCommands::measureGivesACounterItsValues() {
    QVERIFY(serve({"--slaves", "28:1@21.5,1D:2@1200"}));
    const QString sensor = sim::romIdText(sim::romCode(0x28, 1));
    const QString counter = sim::romIdText(sim::romCode(0x1D, 2));
    const QStringList ids{sensor, counter};

    const CliResult json = runCli(
        QStringList{"measure", "--folder", folder(), "--port", "3", "--format", "json"} + ids);
    QCOMPARE(json.exitCode, 0);
    QList<QStringList> records;
    for (const QJsonObject& object : jsonLines(json.out)) {
        QCOMPARE(object.value(QStringLiteral("verdict")).toString(), QStringLiteral("checked"));
        records.append({object.value(QStringLiteral("rom_id")).toString(),
                        object.value(QStringLiteral("celsius")).toVariant().toString(),
                        object.value(QStringLiteral("quantity")).toString(),
                        object.value(QStringLiteral("unit")).toString(),
                        object.value(QStringLiteral("value")).toVariant().toString()});
    }
    const QString degrees = QString::fromUtf8("\u00B0C");
    QCOMPARE(records, (QList<QStringList>{{sensor, "21.5", "temperature", degrees, "21.5"},
                                          {counter, "", "counter.A", "", "1200"},
                                          {counter, "", "counter.B", "", "0"}}));

    // Text names the value where a sensor shows its degrees.
    const CliResult text =
        runCli(QStringList{"measure", "--folder", folder(), "--port", "3"} + ids);
    QCOMPARE(text.exitCode, 0);
    QStringList shown;
    for (const QString& row : lines(text.out))
        shown << row.split(QStringLiteral("  ")).value(2);
    QCOMPARE(shown, (QStringList{"21.5 " + degrees, "counter.A 1200", "counter.B 0"}));
}

void TestCliCommands::searchListsFamiliesAndIdChecks() {
    QVERIFY(serve({"--damage-rom", demoId(0x22, 5)}));

    const CliResult result =
        runCli({"search", "--folder", folder(), "--port", "3", "--format", "json"});

    QCOMPARE(result.exitCode, 0);
    const QList<QJsonObject> objects = jsonLines(result.out);
    QCOMPARE(objects.size(), 6);
    QMap<QString, QString> checks;
    QMap<QString, QString> families;
    for (const QJsonObject& object : objects) {
        const QString romId = object.value(QStringLiteral("rom_id")).toString();
        families.insert(romId.right(2), object.value(QStringLiteral("family")).toString());
        checks.insert(romId.right(2), object.value(QStringLiteral("id_check")).toString());
    }
    QCOMPARE(checks,
             (QMap<QString, QString>{
                 {"28", "checked"}, {"10", "checked"}, {"22", "damaged"}, {"01", "checked"}}));
    // The bare names, without the list's padding and colour words.
    QCOMPARE(families,
             (QMap<QString, QString>{{"28", "DS18B20"},
                                     {"10", "DS18S20"},
                                     {"22", "DS1822"},
                                     {"01", "1-Wire net address (registration number) only"}}));
    // Without --save the folder keeps no configuration.
    QVERIFY(!QFile::exists(folder_->filePath(QStringLiteral("QUENTARIS.ini"))));
}

void TestCliCommands::searchSavesWhatMeasureThenReads() {
    QVERIFY(serve({}));
    const CliResult search = runCli({"search", "--folder", folder(), "--port", "3", "--save"});
    QCOMPARE(search.exitCode, 0);
    const QString iniPath = folder_->filePath(QStringLiteral("QUENTARIS.ini"));
    QFile ini(iniPath);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QList<QByteArray> saved = ini.readAll().split('\n');
    ini.close();
    QCOMPARE(saved.value(0), QByteArray(" 3 \r"));
    QStringList savedIds;
    for (const QByteArray& line : saved.mid(1))
        if (!line.trimmed().isEmpty())
            savedIds << QString::fromLatin1(line.trimmed());
    // The file holds the slaves listed, in their order.
    QStringList listed;
    for (const QString& line : lines(search.out))
        listed << line.section(QStringLiteral("  "), 0, 0);
    QCOMPARE(savedIds, listed);
    QCOMPARE(QSet<QString>(savedIds.cbegin(), savedIds.cend()),
             (QSet<QString>{demoId(0x28, 1), demoId(0x28, 2), demoId(0x28, 3), demoId(0x10, 4),
                            demoId(0x22, 5), demoId(0x01, 6)}));

    // Measure without ids and without --port works on the file's port and rows: keep two.
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(" 3 \r\n" + savedIds[0].toLatin1() + "\r\n" + savedIds[3].toLatin1() + "\r\n");
    ini.close();
    const CliResult measure = runCli({"measure", "--folder", folder(), "--format", "json"});
    QCOMPARE(measure.exitCode, 0);
    QStringList measured;
    for (const QJsonObject& object : jsonLines(measure.out))
        measured << object.value(QStringLiteral("rom_id")).toString();
    QCOMPARE(measured, (QStringList{savedIds[0], savedIds[3]}));
}

void TestCliCommands::searchOnABusThatChangedSavesNothing_data() {
    QTest::addColumn<InterfaceKind>("kind");
    QTest::addColumn<int>("secondPassReset"); // the line's reset that begins the search's pass 1

    // The bus interface resets at P, in the bus check before the search and in each pass's own;
    // the DS2480B at T and P of the bus check before the search, then once for each pass of its
    // search accelerator.
    QTest::newRow("bus interface") << InterfaceKind::BusInterface << 3;
    QTest::newRow("DS2480B") << InterfaceKind::Ds2480b << 4;
}

void TestCliCommands::searchOnABusThatChangedSavesNothing() {
    QFETCH(InterfaceKind, kind);
    QFETCH(int, secondPassReset);
    // Found in the order 4, 2, 1, 3; 2 pulled out before its pass leads that pass back to 4.
    QVERIFY(serve(adapterOption(kind) +
                  QStringList{"--slaves", "28:1,28:2,28:3,28:4", "--leave-at-reset",
                              demoId(0x28, 2) + ':' + QString::number(secondPassReset)}));
    const QStringList search{
        "search",      "--folder",
        folder(),      "--port",
        "3",           "--save",
        "--interface", kind == InterfaceKind::Ds2480b ? "ds2480b" : "quentaris"};
    const QString iniPath = folder_->filePath(QStringLiteral("QUENTARIS.ini"));

    const CliResult changed = runCli(search);

    QVERIFY(changed.finished);
    QCOMPARE(changed.exitCode, 12);
    QCOMPARE(changed.out, QByteArray());
    QVERIFY2(changed.err.contains(QStringLiteral("Bus hat sich während der Suche geändert: %1 "
                                                 "zweimal gefunden")
                                      .arg(demoId(0x28, 4))
                                      .toUtf8()),
             changed.err.constData());
    QVERIFY2(changed.err.contains("QUENTARIS.ini not saved"), changed.err.constData());
    QVERIFY(!QFile::exists(iniPath));

    // Searched again on the settled bus, the three left are listed and saved.
    const CliResult again = runCli(search);
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(lines(again.out).size(), 3);
    QVERIFY(QFile::exists(iniPath));
}

void TestCliCommands::portsTellWhereTheInterfaceAnswers_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("ds2480bBaud");
    QTest::newRow("DS2480B at its fastest") << QStringList() << 115200;
    QTest::newRow("--baud 9600 keeps it there") << QStringList{"--baud", "9600"} << 9600;
}

void TestCliCommands::portsTellWhereTheInterfaceAnswers() {
    QFETCH(QStringList, options);
    QFETCH(int, ds2480bBaud);
    QVERIFY(serve({}));
    constexpr int kDs2480bPort = 4;
    SimulatorProcess ds2480b(folder(), kDs2480bPort, adapterOption(InterfaceKind::Ds2480b));
    QVERIFY(ds2480b.serving());
    QVERIFY(QFile::link(folder_->filePath(QStringLiteral("missing")),
                        folder_->filePath(QStringLiteral("ports/COM5"))));
    const QMap<int, QString> kinds{{kPort, QStringLiteral("quentaris")},
                                   {kDs2480bPort, QStringLiteral("ds2480b")}};
    const QMap<int, int> bauds{{kPort, 4800}, {kDs2480bPort, ds2480bBaud}};

    const CliResult result =
        runCli(QStringList{"ports", "--folder", folder(), "--format", "json"} + options);

    QCOMPARE(result.exitCode, 0);
    const QList<QJsonObject> objects = jsonLines(result.out);
    QCOMPARE(objects.size(), 16);
    for (int number = 1; number <= 16; ++number) {
        const QJsonObject& object = objects[number - 1];
        QCOMPARE(object.value(QStringLiteral("port")).toInt(), number);
        const QString state = object.value(QStringLiteral("state")).toString();
        // Only a port where an interface answers has a kind and a rate.
        QCOMPARE(object.value(QStringLiteral("kind")).toString(), kinds.value(number));
        QCOMPARE(object.value(QStringLiteral("baud")).toInt(), bauds.value(number));
        if (kinds.contains(number)) {
            QCOMPARE(state, QStringLiteral("interface"));
            QCOMPARE(object.value(QStringLiteral("device")).toString(),
                     QFileInfo(folder_->filePath(QStringLiteral("ports/COM%1").arg(number)))
                         .canonicalFilePath());
        } else {
            // This machine's own serial ports may open, but none holds a bus interface.
            QVERIFY2(state != QLatin1String("interface"), qPrintable(state));
            QVERIFY(object.value(QStringLiteral("baud")).isNull());
        }
    }
    // A link whose device is gone: the state `check` calls "nicht vorhanden".
    QCOMPARE(objects[4].value(QStringLiteral("state")).toString(), QStringLiteral("not present"));
}

void TestCliCommands::deviceGivenByItsPath() {
    QVERIFY(serve({}));
    const QString device = QFileInfo(portLink()).canonicalFilePath();

    const CliResult result =
        runCli({"check", "--folder", folder(), "--device", device, "--format", "csv"});

    QCOMPARE(result.exitCode, 0);
    QCOMPARE(lines(result.out),
             (QStringList{"port,device,state", QStringLiteral("1,%1,ready").arg(device)}));
}

QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_cli_commands.moc"
