#include "FileSizeLimit.h"
#include "ProgramFolder.h"
#include "registry/CommentFiles.h"
#include "sim/RomCode.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// Letters among its digits, so that its lower-case form differs.
const QString kRomId = sim::romIdText(sim::romCode(0x28, 0x00000574A6C1));

} // namespace

class TestCommentFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlySixteenUpperHexDigitsNameAFile_data();
    void onlySixteenUpperHexDigitsNameAFile();
    void loadTakesTheFirstLine_data();
    void loadTakesTheFirstLine();
    void loadCreatesAMissingFileEmpty();
    void loadWithoutSlavesFolderCreatesNothing();
    void textsThatNameNoFileTouchNoFile();
    void saveWritesTheCommentAndCrLf();
    void saveTurnsLineBreaksIntoBlanks_data();
    void saveTurnsLineBreaksIntoBlanks();
    void failedSaveLeavesTheFile_data();
    void failedSaveLeavesTheFile();
};

void TestCommentFiles::onlySixteenUpperHexDigitsNameAFile_data() {
    QTest::addColumn<QString>("romId");
    QTest::addColumn<bool>("namesFile");

    QTest::newRow("ROM id text") << kRomId << true;
    QTest::newRow("all digits and letters") << "0123456789ABCDEF" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("15 characters") << "0123456789ABCDE" << false;
    QTest::newRow("17 characters") << "0123456789ABCDEF0" << false;
    QTest::newRow("lower-case hex") << "0123456789abcdef" << false;
    QTest::newRow("letter beyond F") << "0123456789ABCDEG" << false;
    QTest::newRow("parent folder") << "../x" << false;
    QTest::newRow("parent folder, 16 characters") << "../../../../abcd" << false;
    QTest::newRow("absolute path") << "/etc/passwd" << false;
    QTest::newRow("blank inside") << "0123456789ABCDE " << false;
}

void TestCommentFiles::onlySixteenUpperHexDigitsNameAFile() {
    QFETCH(QString, romId);
    QFETCH(bool, namesFile);

    QCOMPARE(CommentFiles::namesFile(romId), namesFile);
    const CommentFiles comments(QStringLiteral("/prog"));
    QCOMPARE(comments.pathOf(romId),
             namesFile ? QStringLiteral("/prog/SLAVES/") + romId + QStringLiteral(".txt")
                       : QString());
}

void TestCommentFiles::loadTakesTheFirstLine_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("comment");

    QTest::newRow("CR LF") << QByteArray("Keller\r\nzweite Zeile\r\n") << "Keller";
    QTest::newRow("lone LF") << QByteArray("Keller\nzweite") << "Keller";
    QTest::newRow("lone CR") << QByteArray("Keller\rzweite") << "Keller";
    QTest::newRow("no line end") << QByteArray("Keller") << "Keller";
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("empty first line") << QByteArray("\r\nzweite") << "";
    QTest::newRow("Windows-1252") << QByteArray("K\xFC"
                                                "che \x80 \x81\r\n")
                                  << QStringLiteral("Küche € \u0081");
    const QString longLine(1000, u'x');
    QTest::newRow("line longer than a read block")
        << longLine.toLatin1() + "\r\nzweite" << longLine;
}

void TestCommentFiles::loadTakesTheFirstLine() {
    QFETCH(QByteArray, content);
    QFETCH(QString, comment);

    ProgramFolder folder;
    QVERIFY(folder.valid());
    QVERIFY(folder.makeSlavesFolder());
    QVERIFY(ProgramFolder::write(folder.commentPath(kRomId), content));

    QCOMPARE(CommentFiles(folder.path()).load(kRomId), comment);
    QCOMPARE(ProgramFolder::read(folder.commentPath(kRomId)), content);
}

void TestCommentFiles::loadCreatesAMissingFileEmpty() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    QVERIFY(folder.makeSlavesFolder());

    QCOMPARE(CommentFiles(folder.path()).load(kRomId), QString());
    QVERIFY(QFile::exists(folder.commentPath(kRomId)));
    QCOMPARE(QFileInfo(folder.commentPath(kRomId)).size(), 0);
}

void TestCommentFiles::loadWithoutSlavesFolderCreatesNothing() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    QCOMPARE(CommentFiles(folder.path()).load(kRomId), QString());
    QCOMPARE(folder.entries(), QStringList());
}

void TestCommentFiles::textsThatNameNoFileTouchNoFile() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    QVERIFY(folder.makeSlavesFolder());
    // A file a careless path would reach from the SLAVES folder.
    QVERIFY(ProgramFolder::write(folder.path() + QStringLiteral("/x.txt"), "mine\r\n"));
    const CommentFiles comments(folder.path());

    for (const QString& romId : {QStringLiteral("../x"), QStringLiteral("/etc/passwd"),
                                 kRomId.toLower(), kRomId.left(15)}) {
        QCOMPARE(comments.load(romId), QString());
        QVERIFY(!comments.save(romId, QStringLiteral("overwritten")));
    }
    QCOMPARE(folder.entries(), (QStringList{"SLAVES", "x.txt"}));
    QCOMPARE(ProgramFolder::read(folder.path() + QStringLiteral("/x.txt")), QByteArray("mine\r\n"));
}

void TestCommentFiles::saveWritesTheCommentAndCrLf() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    QVERIFY(folder.makeSlavesFolder());
    QVERIFY(ProgramFolder::write(folder.commentPath(kRomId), "alt\r\nzweite Zeile\r\n"));
    const CommentFiles comments(folder.path());

    QVERIFY(comments.save(kRomId, QStringLiteral("Küche €")));
    QCOMPARE(ProgramFolder::read(folder.commentPath(kRomId)), QByteArray("K\xFC"
                                                                         "che \x80\r\n"));
    QCOMPARE(comments.load(kRomId), QStringLiteral("Küche €"));
    // Nothing left beside it: the temporary file went into its place.
    QCOMPARE(QDir(folder.slavesPath()).entryList(QDir::Files),
             QStringList{kRomId + QStringLiteral(".txt")});
}

void TestCommentFiles::saveTurnsLineBreaksIntoBlanks_data() {
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("LF") << QStringLiteral("oben\nunten") << QByteArray("oben unten\r\n");
    QTest::newRow("CR") << QStringLiteral("oben\runten") << QByteArray("oben unten\r\n");
    QTest::newRow("CR LF: one blank")
        << QStringLiteral("oben\r\nunten") << QByteArray("oben unten\r\n");
    QTest::newRow("LF CR: two blanks")
        << QStringLiteral("oben\n\runten") << QByteArray("oben  unten\r\n");
    QTest::newRow("vertical tab and form feed")
        << QStringLiteral("a\vb\fc") << QByteArray("a b c\r\n");
    QTest::newRow("next line") << QStringLiteral("oben\u0085unten") << QByteArray("oben unten\r\n");
    QTest::newRow("line separator")
        << QStringLiteral("oben\u2028unten") << QByteArray("oben unten\r\n");
    QTest::newRow("paragraph separator")
        << QStringLiteral("oben\u2029unten") << QByteArray("oben unten\r\n");
    QTest::newRow("break at the end") << QStringLiteral("Keller\r\n") << QByteArray("Keller \r\n");
    QTest::newRow("nothing but breaks") << QStringLiteral("\n\r\n") << QByteArray("  \r\n");
    QTest::newRow("a tab is no break") << QStringLiteral("a\tb") << QByteArray("a\tb\r\n");
}

void TestCommentFiles::saveTurnsLineBreaksIntoBlanks() {
    QFETCH(QString, comment);
    QFETCH(QByteArray, content);

    ProgramFolder folder;
    QVERIFY(folder.makeSlavesFolder());
    const CommentFiles comments(folder.path());

    QVERIFY(comments.save(kRomId, comment));
    QCOMPARE(ProgramFolder::read(folder.commentPath(kRomId)), content);
    QCOMPARE(comments.load(kRomId), QString::fromLatin1(content.chopped(2)));
}

void TestCommentFiles::failedSaveLeavesTheFile_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("comment");

    QTest::newRow("character outside Windows-1252") << "character" << QStringLiteral("\u03B1 = 2");
    QTest::newRow("disk full while writing") << "full" << QStringLiteral("Dachboden");
    QTest::newRow("SLAVES folder missing") << "folder" << QStringLiteral("Keller");
}

void TestCommentFiles::failedSaveLeavesTheFile() {
    QFETCH(QString, failure);
    QFETCH(QString, comment);

    ProgramFolder folder;
    QVERIFY(folder.valid());
    const bool slavesFolder = failure != u"folder";
    if (slavesFolder) {
        QVERIFY(folder.makeSlavesFolder());
        QVERIFY(ProgramFolder::write(folder.commentPath(kRomId), "alt\r\n"));
    }
    const QStringList before = folder.entries();

    bool saved = true;
    if (failure == u"full") {
        // Test output waits until the limit is gone: stdout may be a file.
        const FileSizeLimit limit(4);
        saved = CommentFiles(folder.path()).save(kRomId, comment);
    } else {
        saved = CommentFiles(folder.path()).save(kRomId, comment);
    }
    QVERIFY(!saved);
    QCOMPARE(folder.entries(), before);
    if (slavesFolder)
        QCOMPARE(ProgramFolder::read(folder.commentPath(kRomId)), QByteArray("alt\r\n"));
}

QTEST_GUILESS_MAIN(TestCommentFiles)
#include "tst_comment_files.moc"
