/*
 * Feeds the configuration loader and the comment-file reader with files that are malformed, huge,
 * binary or unreadable, or that are folders, on a simulated station. It checks that loading still
 * opens the port and renders the slave list once, that what was read survives a save and a reload,
 * and that no entry in the program folder is made or removed unless expected. FileBench ties a
 * station to its own program folder. FileMode and PermissionsEnforced are held in a block so that
 * loads and saves inside it meet the changed permissions.
 */
#include "FileMode.h"
#include "PermissionsEnforced.h"
#include "ProgramFolder.h"
#include "RecordingListRenderer.h"
#include "SimStation.h"
#include "registry/CommentFiles.h"
#include "registry/ConfigFile.h"
#include "registry/SlaveList.h"
#include "registry/Windows1252.h"
#include "sim/RomCode.h"

#include <QTest>

#include <sys/stat.h>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// The ROM id text of one family-0x28 device; it serves both as a slave line and as the name of
// that device's comment file.
const QString kSensor = sim::romIdText(sim::romCode(0x28, 0x00000574A6C1));
// 10 × 1024 × 1024 = 10,485,760 bytes, far longer than any real line.
constexpr qsizetype kTenMegabytes = 10 * 1024 * 1024;
// The port the station is on before a configuration is read.
constexpr int kPortBefore = 5;

// Every byte value but CR and LF, NUL first.
QByteArray everyByteButLineEnds() {
    // 256 values minus CR (13) and LF (10) leave 254 bytes, so no line ever ends inside them.
    QByteArray bytes;
    for (int byte = 0; byte <= 0xFF; ++byte) {
        if (byte != '\r' && byte != '\n')
            bytes.append(static_cast<char>(byte));
    }
    return bytes;
}

// 64 KiB that look like a binary file: no line end anywhere, a NUL first.
QByteArray binaryFile() {
    QByteArray bytes;
    // 37 is odd and so shares no factor with 256: the bytes cycle through every value, starting
    // with NUL at i = 0. CR and LF are skipped, so i runs past 65536 while the size stops at
    // exactly 65536, one byte at most per pass.
    for (int i = 0; bytes.size() < 65536; ++i) {
        const char byte = static_cast<char>((i * 37) % 256);
        if (byte != '\r' && byte != '\n')
            bytes.append(byte);
    }
    return bytes;
}

// A station on the simulated bus that reads and writes the files of one program folder.
struct FileBench : SimStation {
    ProgramFolder folder;
    RecordingListRenderer renderer{station.table};

    // The port number is set before any load, so a file whose port cannot be read leaves 5 visible
    // to the checks.
    FileBench() { port.setPortNumber(kPortBefore); }
    void load() { LOAD_CONFIG(station, folder.path(), renderer); }
    bool save() { return SAVE_CONFIG(station, folder.path()); }
    QStringList rowsInUse() const {
        QStringList rows;
        // Stops at the first row not in use, so only the unbroken run from row 0 counts, at most
        // kRowCount rows.
        for (int row = 0; row < SlaveTable::kRowCount && station.table.inUse(row); ++row)
            rows.append(station.table.SLAVE_ROM[row]);
        return rows;
    }
};

} // namespace

class TestBadFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void configIsReadAndSavedWhole_data();
    void configIsReadAndSavedWhole();
    void configThatCannotBeRead_data();
    void configThatCannotBeRead();
    void pathLikeSlaveLinesTouchNoFile();
    void readOnlyProgramFolderKeepsEveryFile();
    void commentIsTheFirstLine_data();
    void commentIsTheFirstLine();
    void commentPlaceThatIsNoFile_data();
    void commentPlaceThatIsNoFile();
};

void TestBadFiles::configIsReadAndSavedWhole_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("rows"); // the rows in use after loading, from row 0
    QTest::addColumn<int>("rowCount");     // how many; `rows` lists them when not too many

    const QByteArray sensor = kSensor.toLatin1();
    const QByteArray bytes = everyByteButLineEnds();
    QTest::newRow("every byte value in line 1 and a slave line")
        << bytes + "\r\n" + bytes << kPortBefore << QStringList{fromWindows1252(bytes)} << 1;
    QTest::newRow("binary file without a line end")
        << binaryFile() << kPortBefore << QStringList{} << 0;
    QTest::newRow("NUL ends the port number")
        << QByteArray(" 7\0 3\r\n", 7) + sensor << 7 << QStringList{kSensor} << 1;
    QTest::newRow("NUL inside a slave line")
        << QByteArray(" 4 \r\n28\0AB", 10) << 4
        << QStringList{QStringLiteral("28") + QChar(0) + "AB"} << 1;
    QTest::newRow("10 MB slave line")
        << " 4 \r\n" + QByteArray(kTenMegabytes, 'A') + "\r\n" + sensor << 4
        << QStringList{QString(kTenMegabytes, u'A'), kSensor} << 2;
    QTest::newRow("10 MB of blanks before the port number")
        << QByteArray(kTenMegabytes, ' ') + "6\r\n" + sensor << 6 << QStringList{kSensor} << 1;
    QTest::newRow("10 MB of digits for a port number")
        << QByteArray(kTenMegabytes, '9') + "\r\n" + sensor << kPortBefore << QStringList{kSensor}
        << 1;
    QByteArray manyLines = " 4 \r\n";
    // 100,000 lines are more than the table holds: exactly kRowCount rows fill up, and the empty
    // row list means only that count is compared.
    for (int line = 0; line < 100000; ++line)
        manyLines += sensor + "\r\n";
    QTest::newRow("100 000 lines") << manyLines << 4 << QStringList{} << SlaveTable::kRowCount;
}

void TestBadFiles::configIsReadAndSavedWhole() {
    QFETCH(QByteArray, file);
    QFETCH(int, port);
    QFETCH(QStringList, rows);
    QFETCH(int, rowCount);

    FileBench bench;
    QVERIFY(bench.folder.valid());
    QVERIFY(ProgramFolder::write(bench.folder.configPath(), file));
    bench.load();
    QCOMPARE(bench.port.portNumber(), port);
    QVERIFY(bench.port.isOpen());
    // Exactly one rendering: the list is drawn once, however odd the file was.
    QCOMPARE(bench.renderer.renderings.size(), 1);
    const QStringList loaded = bench.rowsInUse();
    QCOMPARE(loaded.size(), rowCount);
    if (!rows.isEmpty())
        QCOMPARE(loaded, rows);

    // Saved and read again, nothing is lost.
    QVERIFY(bench.save());
    // A fresh bench gets a copy of the saved bytes, so the reload depends on nothing but what save
    // wrote.
    FileBench again;
    QVERIFY(again.folder.valid());
    QVERIFY(ProgramFolder::write(again.folder.configPath(),
                                 ProgramFolder::read(bench.folder.configPath())));
    again.load();
    QCOMPARE(again.port.portNumber(), port);
    QCOMPARE(again.rowsInUse(), loaded);
}

void TestBadFiles::configThatCannotBeRead_data() {
    QTest::addColumn<bool>("folder"); // a folder where the file should be, else an unreadable file
    QTest::newRow("folder named like the file") << true;
    QTest::newRow("file without read permission") << false;
}

void TestBadFiles::configThatCannotBeRead() {
    QFETCH(bool, folder);
    FileBench bench;
    QVERIFY(bench.folder.valid());
    const QString path = bench.folder.configPath();
    // Either a folder sits at the configuration's path, or a real configuration with port 4 that
    // must not be read.
    QVERIFY(folder ? QDir().mkdir(path)
                   : ProgramFolder::write(path, " 4 \r\n" + kSensor.toLatin1()));
    // Taken before loading, so the checks below prove the load made and removed nothing.
    const QStringList entries = bench.folder.entries();
    {
        // 0755 keeps the folder itself listable; mode 0 takes every permission from the file.
        const FileMode mode(path, folder ? 0755 : 0);
        const PermissionsEnforced enforced;
        bench.load();
    }
    // Read as an empty file: the port opens on its own number and the list is rendered.
    QCOMPARE(bench.port.portNumber(), kPortBefore);
    QVERIFY(bench.port.isOpen());
    QVERIFY(bench.rowsInUse().isEmpty());
    QCOMPARE(bench.renderer.renderings.size(), 1);
    QCOMPARE(bench.folder.entries(), entries);
    if (!folder)
        return;
    // Nothing can replace a folder.
    QVERIFY(!bench.save());
    // The failed save leaves exactly this one message, and the folder stays in place.
    QCOMPARE(bench.messages.texts, QStringList{"ini - nicht gespeichert !"});
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(bench.folder.entries(), entries);
}

void TestBadFiles::pathLikeSlaveLinesTouchNoFile() {
    FileBench bench;
    QVERIFY(bench.folder.valid());
    const QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    // Relative paths leading out of the folder, an absolute path into another temporary folder,
    // and text that is no hex id, with the real sensor last.
    const QStringList lines{QStringLiteral("../QUENTARIS"),
                            QStringLiteral("../../../../etc/passwd"),
                            elsewhere.filePath(QStringLiteral("ABCDEF0123456789")),
                            QStringLiteral("kein Hex-Text"), kSensor};
    QVERIFY(ProgramFolder::write(bench.folder.configPath(),
                                 (" 4 \r\n" + lines.join(QStringLiteral("\r\n"))).toLatin1()));
    // With SLAVES present, rendering could make comment files if it took a line for a file name;
    // nothing but kSensor's file may appear.
    MAKE_SLAVES_FOLDER(bench.folder.path());
    bench.load();
    // Every line is kept as written, in order, whatever it looks like.
    QCOMPARE(bench.rowsInUse(), lines);

    const QList<ListLine> list = renderSlaveList(bench.table(), CommentFiles(bench.folder.path()));
    QCOMPARE(list.size(), lines.size());
    // Only the ROM id text names a comment file; the others stay as they were written.
    QCOMPARE(bench.folder.entries(),
             (QStringList{"QUENTARIS.ini", "SLAVES", "SLAVES/" + kSensor + ".txt"}));
    // Nothing was written to the absolute path's folder.
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    // The odd lines survive a save and a reload unchanged.
    QVERIFY(bench.save());
    bench.load();
    QCOMPARE(bench.rowsInUse(), lines);
}

void TestBadFiles::readOnlyProgramFolderKeepsEveryFile() {
    FileBench bench;
    QVERIFY(bench.folder.valid());
    // Port 2 and one sensor; this file and the comment file below must come out byte for byte
    // unchanged.
    const QByteArray oldConfig = " 2 \r\n" + kSensor.toLatin1() + "\r\n";
    QVERIFY(ProgramFolder::write(bench.folder.configPath(), oldConfig));
    QVERIFY(bench.folder.makeSlavesFolder());
    QVERIFY(ProgramFolder::write(bench.folder.commentPath(kSensor), "Keller\r\n"));
    bench.load();
    const QStringList entries = bench.folder.entries();
    const CommentFiles comments(bench.folder.path());
    const QString newSensor = sim::romIdText(sim::romCode(0x28, 0x99));
    // A new sensor in row 1 means a save would have something new to write.
    bench.table().SLAVE_ROM[1] = newSensor;
    {
        // 0555 on both folders: entries can be listed and read but not created, replaced or
        // removed.
        const FileMode programFolder(bench.folder.path(), 0555);
        const FileMode slavesFolder(bench.folder.slavesPath(), 0555);
        const PermissionsEnforced enforced;
        QVERIFY(!bench.save());
        QVERIFY(!comments.save(kSensor, QStringLiteral("Dachboden")));
        // Reading still works; a missing comment file is not made.
        QCOMPARE(comments.load(kSensor), QStringLiteral("Keller"));
        QCOMPARE(comments.load(newSensor), QString());
    }
    // One message for the failed configuration save; the failed comment save adds none.
    QCOMPARE(bench.messages.texts, QStringList{"ini - nicht gespeichert !"});
    QCOMPARE(bench.folder.entries(), entries);
    QCOMPARE(ProgramFolder::read(bench.folder.configPath()), oldConfig);
    QCOMPARE(ProgramFolder::read(bench.folder.commentPath(kSensor)), QByteArray("Keller\r\n"));
}

void TestBadFiles::commentIsTheFirstLine_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("comment");

    const QByteArray bytes = everyByteButLineEnds();
    QTest::newRow("every byte value") << bytes << fromWindows1252(bytes);
    QTest::newRow("binary file without a line end")
        << binaryFile() << fromWindows1252(binaryFile());
    // The comment stops at CRLF; the bytes after it are never decoded into it.
    QTest::newRow("binary after the first line") << "Keller\r\n" + bytes << "Keller";
    QTest::newRow("10 MB first line")
        << QByteArray(kTenMegabytes, 'x') << QString(kTenMegabytes, u'x');
    QTest::newRow("10 MB after a short first line")
        << "Keller\n" + QByteArray(kTenMegabytes, 'x') << "Keller";
}

void TestBadFiles::commentIsTheFirstLine() {
    QFETCH(QByteArray, file);
    QFETCH(QString, comment);
    ProgramFolder folder;
    QVERIFY(folder.valid());
    QVERIFY(folder.makeSlavesFolder());
    QVERIFY(ProgramFolder::write(folder.commentPath(kSensor), file));
    QCOMPARE(CommentFiles(folder.path()).load(kSensor), comment);
    // Reading never changes the file.
    QCOMPARE(ProgramFolder::read(folder.commentPath(kSensor)), file);
}

void TestBadFiles::commentPlaceThatIsNoFile_data() {
    QTest::addColumn<QString>("place");
    QTest::newRow("folder named like the file") << "folder";
    QTest::newRow("file without read permission") << "unreadable";
    QTest::newRow("read-only SLAVES folder without the file") << "read-only";
}

void TestBadFiles::commentPlaceThatIsNoFile() {
    QFETCH(QString, place);
    ProgramFolder folder;
    QVERIFY(folder.valid());
    QVERIFY(folder.makeSlavesFolder());
    const QString path = folder.commentPath(kSensor);
    // Each case leaves something other than a readable file at the comment's path: a folder, a
    // file with mode 0, or nothing inside a read-only SLAVES folder.
    if (place == u"folder")
        QVERIFY(QDir().mkdir(path));
    if (place == u"unreadable")
        QVERIFY(ProgramFolder::write(path, "Keller\r\n"));
    const QStringList entries = folder.entries();
    const CommentFiles comments(folder.path());
    {
        const FileMode mode(place == u"read-only" ? folder.slavesPath() : path,
                            place == u"read-only" ? 0555
                            : place == u"folder"  ? 0755
                                                  : 0);
        const PermissionsEnforced enforced;
        // In every case the load gives an empty comment.
        QCOMPARE(comments.load(kSensor), QString());
        // Root's own permission check lets a save replace an unreadable file: not tried.
        if (place != u"unreadable")
            QVERIFY(!comments.save(kSensor, QStringLiteral("Dachboden")));
    }
    // No entry was made or removed in any case, and the unreadable file keeps its bytes.
    QCOMPARE(folder.entries(), entries);
    if (place == u"unreadable")
        QCOMPARE(ProgramFolder::read(path), QByteArray("Keller\r\n"));
}

QTEST_GUILESS_MAIN(TestBadFiles)
#include "tst_bad_files.moc"
