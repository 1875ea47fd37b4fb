#include "FileSizeLimit.h"
#include "ProgramFolder.h"
#include "RecordingListRenderer.h"
#include "SimStation.h"
#include "registry/ConfigFile.h"
#include "sim/RomCode.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

const QString kSensor = sim::romIdText(sim::romCode(0x28, 0x00000574A6C1));
const QString kOther = sim::romIdText(sim::romCode(0x10, 0x0000000012AB));
constexpr int kSlaveLines = SlaveTable::kRowCount;

// A station that loads from and saves to one program folder.
struct ConfigBench : SimStation {
    ProgramFolder folder;
    RecordingListRenderer renderer{station.table};

    void load() { LOAD_CONFIG(station, folder.path(), renderer); }
    bool save() { return SAVE_CONFIG(station, folder.path()); }
    bool writeConfig(const QByteArray& bytes) {
        return ProgramFolder::write(folder.configPath(), bytes);
    }
    QByteArray config() const { return ProgramFolder::read(folder.configPath()); }
};

// A configuration as the program writes it: line 1, then one line per row 0..1000 (empty
// for rows not given), each ended by CR LF.
QByteArray configFile(int port, const QMap<int, QByteArray>& rows) {
    QByteArray bytes = " " + QByteArray::number(port) + " \r\n";
    for (int row = 0; row < kSlaveLines; ++row)
        bytes += rows.value(row) + "\r\n";
    return bytes;
}

// Every byte from 80h to FFh, as a hand-edited line may hold them.
QByteArray highBytes() {
    QByteArray bytes;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        bytes.append(static_cast<char>(byte));
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(quentaris::InterfaceKind)

class TestConfigFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveWrites1002LinesWithCrLf();
    void loadThenSaveKeepsEveryByte();
    void firstLineIsReadLeniently_data();
    void firstLineIsReadLeniently();
    void interfaceKindFollowsThePortNumber_data();
    void interfaceKindFollowsThePortNumber();
    void shortAndLongFiles_data();
    void shortAndLongFiles();
    void loneCrAndLoneLfEndLines_data();
    void loneCrAndLoneLfEndLines();
    void missingFileStillOpensThePortAndRenders();
    void portThatCannotOpenStaysClosedSilently();
    void failedSaveKeepsTheOldFileAndSaysSo_data();
    void failedSaveKeepsTheOldFileAndSaysSo();
    void slavesFolderIsCreatedOnce();
};

void TestConfigFile::saveWrites1002LinesWithCrLf() {
    ConfigBench bench;
    QVERIFY(bench.folder.valid());
    QVERIFY(bench.port.setPortNumber(7));
    bench.table().SLAVE_ROM[0] = kSensor;
    bench.table().SLAVE_ROM[1] = kOther;
    // Row 2 stays empty and keeps its line.
    bench.table().SLAVE_ROM[3] = kSensor;
    bench.table().SLAVE_ROM[1000] = kOther;

    QVERIFY(bench.save());
    QCOMPARE(bench.config(), configFile(7, {{0, kSensor.toLatin1()},
                                            {1, kOther.toLatin1()},
                                            {3, kSensor.toLatin1()},
                                            {1000, kOther.toLatin1()}}));
    QVERIFY(bench.config().startsWith(" 7 \r\n" + kSensor.toLatin1() + "\r\n"));
    QCOMPARE(bench.config().count("\r\n"), 1002);
    QCOMPARE(bench.messages.texts, QStringList{"ini - gespeichert"});
    // The temporary file went into its place.
    QCOMPARE(bench.folder.entries(), QStringList{"QUENTARIS.ini"});
}

void TestConfigFile::loadThenSaveKeepsEveryByte() {
    const QByteArray original = configFile(12, {{0, kSensor.toLatin1()},
                                                {2, kOther.toLatin1()},
                                                {3, "hand-edited " + highBytes()},
                                                {1000, kSensor.toLatin1()}});
    ConfigBench bench;
    QVERIFY(bench.folder.valid());
    QVERIFY(bench.writeConfig(original));
    bench.load();

    QCOMPARE(bench.port.portNumber(), 12);
    QVERIFY(bench.port.isOpen());
    QCOMPARE(bench.table().SLAVE_ROM[0], kSensor);
    QCOMPARE(bench.table().SLAVE_ROM[1], QString());
    QCOMPARE(bench.table().SLAVE_ROM[2], kOther);
    QCOMPARE(bench.table().SLAVE_ROM[3].size(), 12 + 128);
    QCOMPARE(bench.table().SLAVE_ROM[1000], kSensor);
    QCOMPARE(bench.table().SLAVE_COUNT, 0);
    QCOMPARE(bench.renderer.renderings.size(), 1);
    QCOMPARE(bench.renderer.renderings[0].size(), 4);

    // Saved by a program that started without a file: the same bytes come out.
    QVERIFY(QFile::remove(bench.folder.configPath()));
    QVERIFY(bench.save());
    QCOMPARE(bench.config(), original);
}

void TestConfigFile::firstLineIsReadLeniently_data() {
    QTest::addColumn<QByteArray>("firstLine");
    QTest::addColumn<int>("port");

    // The port starts on 5; a line without a usable number leaves it there.
    QTest::newRow("12") << QByteArray("12") << 12;
    QTest::newRow("as written") << QByteArray(" 3 ") << 3;
    QTest::newRow("blanks between digits") << QByteArray(" 1 2 ") << 12;
    QTest::newRow("letters") << QByteArray("abc") << 5;
    QTest::newRow("empty") << QByteArray("") << 5;
    QTest::newRow("digits then letters") << QByteArray("9x4") << 9;
    QTest::newRow("2.5 rounds to even 2") << QByteArray("2.5") << 2;
    QTest::newRow("3.5 rounds to even 4") << QByteArray("3.5") << 4;
    QTest::newRow("2.6 rounds up") << QByteArray("2.6") << 3;
    QTest::newRow("beyond 16 bits") << QByteArray("99999") << 5;
    QTest::newRow("16-bit maximum") << QByteArray("32767") << 32767;
    QTest::newRow("zero") << QByteArray("0") << 5;
    QTest::newRow("negative") << QByteArray("-3") << 5;
    QTest::newRow("exponent") << QByteArray("1e3") << 1000;
    QTest::newRow("hex") << QByteArray("&H10") << 16;
}

void TestConfigFile::firstLineIsReadLeniently() {
    QFETCH(QByteArray, firstLine);
    QFETCH(int, port);

    ConfigBench bench;
    QVERIFY(bench.folder.valid());
    QVERIFY(bench.port.setPortNumber(5));
    QVERIFY(bench.writeConfig(firstLine + "\r\n" + kSensor.toLatin1() + "\r\n"));
    bench.load();

    QCOMPARE(bench.port.portNumber(), port);
    QVERIFY(bench.port.isOpen());
    // An unusable port number does not stop the slave lines.
    QCOMPARE(bench.table().SLAVE_ROM[0], kSensor);
    QCOMPARE(bench.renderer.renderings, (QList<QStringList>{{kSensor}}));
}

void TestConfigFile::interfaceKindFollowsThePortNumber_data() {
    QTest::addColumn<QByteArray>("firstLine");
    QTest::addColumn<InterfaceKind>("kind");
    QTest::addColumn<QByteArray>("savedLine");

    QTest::newRow("ds2480b") << QByteArray(" 3 ;ds2480b") << InterfaceKind::Ds2480b
                             << QByteArray(" 3 ;ds2480b");
    QTest::newRow("upper case, blanks")
        << QByteArray(" 3 ; DS2480B ") << InterfaceKind::Ds2480b << QByteArray(" 3 ;ds2480b");
    QTest::newRow("the bus interface named")
        << QByteArray(" 3 ;quentaris") << InterfaceKind::BusInterface << QByteArray(" 3 ");
    QTest::newRow("an unknown kind")
        << QByteArray(" 3 ;usb9097") << InterfaceKind::BusInterface << QByteArray(" 3 ");
    QTest::newRow("none") << QByteArray(" 3 ") << InterfaceKind::BusInterface << QByteArray(" 3 ");
}

void TestConfigFile::interfaceKindFollowsThePortNumber() {
    QFETCH(QByteArray, firstLine);
    QFETCH(InterfaceKind, kind);
    QFETCH(QByteArray, savedLine);

    // The reader of the port number, unchanged since before there was a second kind, stops at
    // the semicolon: a file written for a DS2480B keeps its port for a program without one.
    QCOMPARE(portNumberOfLine(QString::fromLatin1(firstLine)), 3);

    ConfigBench bench;
    QVERIFY(bench.folder.valid());
    QVERIFY(bench.writeConfig(firstLine + "\r\n" + kSensor.toLatin1() + "\r\n"));
    bench.load();
    QCOMPARE(bench.port.portNumber(), 3);
    QCOMPARE(bench.link().kind(), kind);
    QCOMPARE(bench.port.baudRate(), kind == InterfaceKind::Ds2480b ? 9600 : 4800);
    QCOMPARE(bench.table().SLAVE_ROM[0], kSensor);

    QVERIFY(bench.save());
    QVERIFY(bench.config().startsWith(savedLine + "\r\n" + kSensor.toLatin1() + "\r\n"));
}

void TestConfigFile::shortAndLongFiles_data() {
    QTest::addColumn<int>("slaveLines");
    QTest::addColumn<int>("rowsLoaded");

    QTest::newRow("only line 1") << 0 << 0;
    QTest::newRow("two slave lines") << 2 << 2;
    QTest::newRow("1001 slave lines") << 1001 << 1001;
    QTest::newRow("1500 slave lines") << 1500 << 1001;
}

void TestConfigFile::shortAndLongFiles() {
    QFETCH(int, slaveLines);
    QFETCH(int, rowsLoaded);

    ConfigBench bench;
    QVERIFY(bench.folder.valid());
    // Rows the file has no line for keep what they held.
    bench.table().SLAVE_ROM.fill(QStringLiteral("kept"));
    bench.table().SLAVE_COMMENT[0] = QStringLiteral("comment");
    QByteArray bytes = " 2 \r\n";
    for (int line = 0; line < slaveLines; ++line)
        bytes += "line " + QByteArray::number(line) + "\r\n";
    QVERIFY(bench.writeConfig(bytes));
    bench.load();

    QCOMPARE(bench.port.portNumber(), 2);
    for (int row = 0; row < SlaveTable::kRowCount; ++row) {
        const QString expected =
            row < rowsLoaded ? QStringLiteral("line %1").arg(row) : QStringLiteral("kept");
        QCOMPARE(bench.table().SLAVE_ROM[row], expected);
    }
    QCOMPARE(bench.table().SLAVE_COMMENT[0], QStringLiteral("comment"));
    QCOMPARE(bench.renderer.renderings.size(), 1);
}

void TestConfigFile::loneCrAndLoneLfEndLines_data() {
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("lone CR") << (" 4 \r" + kSensor.toLatin1() + "\r\r" + kOther.toLatin1());
    QTest::newRow("lone LF") << (" 4 \n" + kSensor.toLatin1() + "\n\n" + kOther.toLatin1() + "\n");
}

void TestConfigFile::loneCrAndLoneLfEndLines() {
    QFETCH(QByteArray, bytes);

    ConfigBench bench;
    QVERIFY(bench.folder.valid());
    QVERIFY(bench.writeConfig(bytes));
    bench.load();

    QCOMPARE(bench.port.portNumber(), 4);
    QCOMPARE(bench.table().SLAVE_ROM[0], kSensor);
    QCOMPARE(bench.table().SLAVE_ROM[1], QString());
    QCOMPARE(bench.table().SLAVE_ROM[2], kOther);
    QCOMPARE(bench.table().SLAVE_ROM[3], QString());
}

void TestConfigFile::missingFileStillOpensThePortAndRenders() {
    ConfigBench bench;
    QVERIFY(bench.folder.valid());
    bench.load();

    QCOMPARE(bench.port.portNumber(), 1);
    QVERIFY(bench.port.isOpen());
    QCOMPARE(bench.table().SLAVE_ROM, SlaveTable::Column());
    QCOMPARE(bench.renderer.renderings, QList<QStringList>{QStringList()});
    QCOMPARE(bench.messages.texts, QStringList());
    QCOMPARE(bench.folder.entries(), QStringList());
}

void TestConfigFile::portThatCannotOpenStaysClosedSilently() {
    ConfigBench bench;
    QVERIFY(bench.folder.valid());
    bench.port.setOpenablePorts(QSet<int>{1});
    QVERIFY(bench.writeConfig(" 3 \r\n" + kSensor.toLatin1() + "\r\n"));
    bench.load();

    QCOMPARE(bench.port.portNumber(), 3);
    QVERIFY(!bench.port.isOpen());
    QCOMPARE(bench.messages.texts, QStringList());
    QCOMPARE(bench.renderer.renderings, (QList<QStringList>{{kSensor}}));
}

void TestConfigFile::failedSaveKeepsTheOldFileAndSaysSo_data() {
    QTest::addColumn<QString>("failure");

    QTest::newRow("disk full while writing") << "full";
    QTest::newRow("row with a character outside Windows-1252") << "character";
    QTest::newRow("program folder missing") << "folder";
}

void TestConfigFile::failedSaveKeepsTheOldFileAndSaysSo() {
    QFETCH(QString, failure);

    ConfigBench bench;
    QVERIFY(bench.folder.valid());
    const QByteArray old = configFile(2, {{0, kOther.toLatin1()}});
    QVERIFY(bench.writeConfig(old));
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        bench.table().SLAVE_ROM[row] = kSensor;
    QString programFolder = bench.folder.path();

    bool saved = true;
    if (failure == u"full") {
        // Test output waits until the limit is gone: stdout may be a file.
        const FileSizeLimit limit(1000);
        saved = SAVE_CONFIG(bench.station, programFolder);
    } else {
        if (failure == u"character")
            bench.table().SLAVE_ROM[500] = QStringLiteral("\u03B1");
        else
            programFolder += QStringLiteral("/missing");
        saved = SAVE_CONFIG(bench.station, programFolder);
    }

    QVERIFY(!saved);
    QCOMPARE(bench.messages.texts, QStringList{"ini - nicht gespeichert !"});
    QCOMPARE(bench.config(), old);
    QCOMPARE(bench.folder.entries(), QStringList{"QUENTARIS.ini"});
}

void TestConfigFile::slavesFolderIsCreatedOnce() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    MAKE_SLAVES_FOLDER(folder.path());
    QVERIFY(QFileInfo(folder.slavesPath()).isDir());

    QVERIFY(ProgramFolder::write(folder.commentPath(kSensor), "Keller\r\n"));
    MAKE_SLAVES_FOLDER(folder.path());
    QCOMPARE(ProgramFolder::read(folder.commentPath(kSensor)), QByteArray("Keller\r\n"));

    // Nowhere to create it: nothing happens.
    MAKE_SLAVES_FOLDER(folder.path() + QStringLiteral("/missing"));
    QCOMPARE(folder.entries(), (QStringList{"SLAVES", "SLAVES/" + kSensor + ".txt"}));
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_config_file.moc"
