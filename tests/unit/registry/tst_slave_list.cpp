#include "ProgramFolder.h"
#include "TableColumns.h"
#include "registry/CommentFiles.h"
#include "registry/SlaveList.h"
#include "registry/SlaveTable.h"
#include "sim/RomCode.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

const QString kSensor = sim::romIdText(sim::romCode(0x28, 0x00000574A6C1));
const QString kOther = sim::romIdText(sim::romCode(0x01, 0x0000000012AB));

// A table and its program folder with the SLAVES folder in place; each test checks valid() first.
struct ListBench {
    ProgramFolder folder;
    const bool slavesFolderMade = folder.makeSlavesFolder();
    SlaveTable table;
    CommentFiles comments{folder.path()};

    bool valid() const { return slavesFolderMade; }

    QList<ListLine> render() { return renderSlaveList(table, comments); }
    QStringList texts() {
        QStringList lines;
        for (const ListLine& line : render())
            lines.append(line.text);
        return lines;
    }
};

} // namespace

class TestSlaveList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineJoinsRowNumberAndColumns_data();
    void lineJoinsRowNumberAndColumns();
    void emptyTableGivesNoLineAndTouchesNoFile();
    void linesCarryTheRowsTheyShow();
    void renderingCreatesMissingCommentFilesEmpty();
    void emptyCommentIsReadAgainAtEachRendering();
    void commentReadOnceIsNotReadAgain();
    void familyIsSetAtEachRendering();
    void textsThatNameNoFileAreListedWithoutFile();
    void savedCommentIsWrittenAndAllCommentsAreReadAgain();
    void refusedCommentChangesNothing_data();
    void refusedCommentChangesNothing();
};

void TestSlaveList::lineJoinsRowNumberAndColumns_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("measured");
    QTest::addColumn<QString>("line");

    const QString sensor = kSensor;
    QTest::newRow("row 0, never measured, no comment")
        << 0 << false << "001---" + sensor + "---DS18B20  <grün>---------";
    QTest::newRow("row 9") << 9 << false << "010---" + sensor + "---DS18B20  <grün>---------";
    QTest::newRow("row 999") << 999 << false << "1000---" + sensor + "---DS18B20  <grün>---------";
    QTest::newRow("row 1000, measured, comment")
        << 1000 << true
        << "1001---" + sensor + "---DS18B20  <grün>---00000000000000A001---25.06 °C---Keller";
}

void TestSlaveList::lineJoinsRowNumberAndColumns() {
    QFETCH(int, row);
    QFETCH(bool, measured);
    QFETCH(QString, line);

    SlaveTable table;
    table.SLAVE_ROM[row] = kSensor;
    table.SLAVE_FAMILY[row] = QStringLiteral("DS18B20  <grün>");
    if (measured) {
        table.SLAVE_SCRATCHPAD[row] = QStringLiteral("00000000000000A001");
        table.SLAVE_TEMPERATURE[row] = QStringLiteral("25.06 °C");
        table.SLAVE_COMMENT[row] = QStringLiteral("Keller");
    }
    QCOMPARE(listLineText(table, row), line);
}

void TestSlaveList::emptyTableGivesNoLineAndTouchesNoFile() {
    ListBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.render().isEmpty());
    QCOMPARE(bench.folder.entries(), QStringList{"SLAVES"});
}

void TestSlaveList::linesCarryTheRowsTheyShow() {
    ListBench bench;
    QVERIFY(bench.valid());
    // A hand-edited configuration left row 1 empty.
    bench.table.SLAVE_ROM[0] = kSensor;
    bench.table.SLAVE_ROM[2] = kOther;
    bench.table.SLAVE_ROM[1000] = kSensor;

    const QList<ListLine> lines = bench.render();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].row, 0);
    QCOMPARE(lines[1].row, 2);
    QCOMPARE(lines[2].row, 1000);
    QVERIFY(lines[0].text.startsWith(QStringLiteral("001---") + kSensor));
    QVERIFY(lines[1].text.startsWith(QStringLiteral("003---") + kOther));
    QVERIFY(lines[2].text.startsWith(QStringLiteral("1001---") + kSensor));
}

void TestSlaveList::renderingCreatesMissingCommentFilesEmpty() {
    ListBench bench;
    QVERIFY(bench.valid());
    bench.table.SLAVE_ROM[0] = kSensor;
    bench.table.SLAVE_ROM[1] = kOther;

    QCOMPARE(bench.texts(),
             (QStringList{"001---" + kSensor + "---DS18B20  <grün>---------",
                          "002---" + kOther +
                              "---1-Wire net address (registration number) only---------"}));
    for (const QString& romId : {kSensor, kOther}) {
        QVERIFY(QFile::exists(bench.folder.commentPath(romId)));
        QCOMPARE(QFileInfo(bench.folder.commentPath(romId)).size(), 0);
    }
}

void TestSlaveList::emptyCommentIsReadAgainAtEachRendering() {
    ListBench bench;
    QVERIFY(bench.valid());
    bench.table.SLAVE_ROM[0] = kSensor;
    QVERIFY(ProgramFolder::write(bench.folder.commentPath(kSensor), "\r\nzweite Zeile\r\n"));

    QVERIFY(bench.texts().constFirst().endsWith(u"---"));
    QCOMPARE(bench.table.SLAVE_COMMENT[0], QString());

    QVERIFY(ProgramFolder::write(bench.folder.commentPath(kSensor), "Keller\r\n"));
    QVERIFY(bench.texts().constFirst().endsWith(u"---Keller"));
    QCOMPARE(bench.table.SLAVE_COMMENT[0], QStringLiteral("Keller"));
}

void TestSlaveList::commentReadOnceIsNotReadAgain() {
    ListBench bench;
    QVERIFY(bench.valid());
    bench.table.SLAVE_ROM[0] = kSensor;
    QVERIFY(ProgramFolder::write(bench.folder.commentPath(kSensor), "Keller\r\n"));
    bench.render();

    QVERIFY(QFile::remove(bench.folder.commentPath(kSensor)));
    QVERIFY(bench.texts().constFirst().endsWith(u"---Keller"));
    // Not even opened: a missing file would have been created.
    QVERIFY(!QFile::exists(bench.folder.commentPath(kSensor)));
}

void TestSlaveList::familyIsSetAtEachRendering() {
    ListBench bench;
    QVERIFY(bench.valid());
    bench.table.SLAVE_ROM[0] = kSensor;
    bench.table.SLAVE_FAMILY[0] = QStringLiteral("stale");
    bench.table.SLAVE_FAMILY[1] = QStringLiteral("row not in use");

    bench.render();
    QCOMPARE(bench.table.SLAVE_FAMILY[0], QStringLiteral("DS18B20  <grün>"));
    QCOMPARE(bench.table.SLAVE_FAMILY[1], QStringLiteral("row not in use"));
}

void TestSlaveList::textsThatNameNoFileAreListedWithoutFile() {
    ListBench bench;
    QVERIFY(bench.valid());
    const QStringList unsafe{"../x", "/etc/passwd", kSensor.toLower(), kSensor.left(15)};
    for (int row = 0; row < unsafe.size(); ++row)
        bench.table.SLAVE_ROM[row] = unsafe[row];

    const QStringList texts = bench.texts();
    QCOMPARE(texts.size(), unsafe.size());
    const QString unknownFamily(6, u'?');
    QCOMPARE(texts[0], "001---../x---" + unknownFamily + "---------");
    QCOMPARE(texts[1], "002---/etc/passwd---" + unknownFamily + "---------");
    QCOMPARE(bench.folder.entries(), QStringList{"SLAVES"});
    for (int row = 0; row < unsafe.size(); ++row)
        QVERIFY(!saveSlaveComment(bench.table, bench.comments, row, QStringLiteral("x")));
    QCOMPARE(bench.folder.entries(), QStringList{"SLAVES"});
}

void TestSlaveList::savedCommentIsWrittenAndAllCommentsAreReadAgain() {
    ListBench bench;
    QVERIFY(bench.valid());
    bench.table.SLAVE_ROM[0] = kSensor;
    bench.table.SLAVE_ROM[2] = kOther;
    QVERIFY(ProgramFolder::write(bench.folder.commentPath(kSensor), "Keller\r\n"));
    QVERIFY(ProgramFolder::write(bench.folder.commentPath(kOther), "Flur\r\n"));
    bench.render();

    QVERIFY(saveSlaveComment(bench.table, bench.comments, 2, QStringLiteral("Dachboden")));
    QCOMPARE(ProgramFolder::read(bench.folder.commentPath(kOther)), QByteArray("Dachboden\r\n"));
    QCOMPARE(ProgramFolder::read(bench.folder.commentPath(kSensor)), QByteArray("Keller\r\n"));
    QCOMPARE(bench.table.SLAVE_COMMENT, SlaveTable::Column());

    const QStringList texts = bench.texts();
    QVERIFY(texts[0].endsWith(u"---Keller"));
    QVERIFY(texts[1].startsWith(u"003---"));
    QVERIFY(texts[1].endsWith(u"---Dachboden"));
}

void TestSlaveList::refusedCommentChangesNothing_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("slavesFolder");

    QTest::newRow("character outside Windows-1252") << 0 << "\u03B1-Sensor" << true;
    QTest::newRow("SLAVES folder missing") << 0 << "Keller" << false;
    QTest::newRow("row not in use") << 1 << "Keller" << true;
    QTest::newRow("row out of range") << 1001 << "Keller" << true;
    QTest::newRow("negative row") << -1 << "Keller" << true;
}

void TestSlaveList::refusedCommentChangesNothing() {
    QFETCH(int, row);
    QFETCH(QString, comment);
    QFETCH(bool, slavesFolder);

    ListBench bench;
    QVERIFY(bench.valid());
    bench.table.SLAVE_ROM[0] = kSensor;
    bench.table.SLAVE_ROM[2] = kOther;
    QVERIFY(ProgramFolder::write(bench.folder.commentPath(kSensor), "alt\r\n"));
    bench.render();
    if (!slavesFolder)
        QVERIFY(QDir(bench.folder.slavesPath()).removeRecursively());
    const QList<SlaveTable::Column> before = tableColumns(bench.table);
    const QStringList entries = bench.folder.entries();

    QVERIFY(!saveSlaveComment(bench.table, bench.comments, row, comment));
    QVERIFY(tableColumns(bench.table) == before);
    QCOMPARE(bench.folder.entries(), entries);
    if (slavesFolder)
        QCOMPARE(ProgramFolder::read(bench.folder.commentPath(kSensor)), QByteArray("alt\r\n"));
}

QTEST_GUILESS_MAIN(TestSlaveList)
#include "tst_slave_list.moc"
