#include "MainWindowBench.h"
#include "sim/SlaveList.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

using namespace quentaris;
using namespace quentaris::testing;

class TestMainViewComments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editTickShowsTheEditorAndClearsTheSelection();
    void selectingALineShowsItsCommentAndSaveWritesIt();
    void saveWithoutSelectedLineChangesNothing();
    void pastedLineBreakIsSavedAsABlank();
    void commentThatCannotBeSavedChangesNothing_data();
    void commentThatCannotBeSavedChangesNothing();
    void aLineStandsForTheRowItShows();
    void measuringLoadsTheCommentOfALineSelectedAlready_data();
    void measuringLoadsTheCommentOfALineSelectedAlready();
    void listGrowsWithTheWindow();
};

void TestMainViewComments::editTickShowsTheEditorAndClearsTheSelection() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    bench.sim.table().SLAVE_ROM[0] = romIdOf(0x28, 1);
    bench.view.Command_REFRESH_Click();
    bench.view.show();
    auto* edit = bench.control<QLineEdit>("Text_EDIT");
    auto* save = bench.control<QPushButton>("Command_SAVE");
    auto* check = bench.control<QCheckBox>("Check_EDIT");
    QVERIFY(!edit->isVisible());
    QVERIFY(!save->isVisible());
    bench.control<QListWidget>("List1")->setCurrentRow(0);

    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(edit->isVisible());
    QVERIFY(save->isVisible());
    QVERIFY(bench.control<QListWidget>("List1")->selectedItems().isEmpty());

    edit->setText(QStringLiteral("typed"));
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY(!edit->isVisible());
    QVERIFY(!save->isVisible());
    QCOMPARE(edit->text(), QString());
}

void TestMainViewComments::selectingALineShowsItsCommentAndSaveWritesIt() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    const QString first = romIdOf(0x28, 1);
    const QString second = romIdOf(0x10, 2);
    bench.sim.table().SLAVE_ROM[0] = first;
    bench.sim.table().SLAVE_ROM[1] = second;
    QVERIFY(ProgramFolder::write(bench.commentFile(second), "Keller\r\nsecond line\r\n"));
    bench.view.Command_REFRESH_Click();
    bench.view.show();
    QTest::mouseClick(bench.control<QCheckBox>("Check_EDIT"), Qt::LeftButton);
    auto* list = bench.control<QListWidget>("List1");
    auto* edit = bench.control<QLineEdit>("Text_EDIT");

    list->setCurrentRow(1);
    QCOMPARE(edit->text(), QStringLiteral("Keller"));
    list->setCurrentRow(0);
    QCOMPARE(edit->text(), QString());

    edit->setText(QStringLiteral("Dachboden Süd"));
    bench.click("Command_SAVE");

    QCOMPARE(ProgramFolder::read(bench.commentFile(first)), QByteArray("Dachboden S\xFC"
                                                                       "d\r\n"));
    QVERIFY(bench.lines().at(0).endsWith(QStringLiteral("---Dachboden Süd")));
    QVERIFY(bench.lines().at(1).endsWith(QStringLiteral("---Keller")));
    QCOMPARE(edit->text(), QString());
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestMainViewComments::saveWithoutSelectedLineChangesNothing() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    const QString rom = romIdOf(0x28, 1);
    bench.sim.table().SLAVE_ROM[0] = rom;
    QVERIFY(ProgramFolder::write(bench.commentFile(rom), "old\r\n"));
    bench.view.Command_REFRESH_Click();
    bench.control<QLineEdit>("Text_EDIT")->setText(QStringLiteral("new"));

    bench.view.Command_SAVE_Click();

    QCOMPARE(ProgramFolder::read(bench.commentFile(rom)), QByteArray("old\r\n"));
    QCOMPARE(bench.control<QLineEdit>("Text_EDIT")->text(), QStringLiteral("new"));
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestMainViewComments::pastedLineBreakIsSavedAsABlank() {
    MainWindowBench bench;
    const QString rom = romIdOf(0x28, 1);
    bench.sim.table().SLAVE_ROM[0] = rom;
    bench.view.Command_REFRESH_Click();
    bench.view.show();
    QTest::mouseClick(bench.control<QCheckBox>("Check_EDIT"), Qt::LeftButton);
    bench.control<QListWidget>("List1")->setCurrentRow(0);
    auto* edit = bench.control<QLineEdit>("Text_EDIT");
    QGuiApplication::clipboard()->setText(QStringLiteral("Dachboden\nSüd"));
    edit->paste();
    QCOMPARE(edit->text(), QStringLiteral("Dachboden\nSüd"));

    bench.click("Command_SAVE");

    QCOMPARE(ProgramFolder::read(bench.commentFile(rom)), QByteArray("Dachboden S\xFC"
                                                                     "d\r\n"));
    QCOMPARE(bench.lines().size(), 1);
    QVERIFY(bench.lines().at(0).endsWith(QStringLiteral("---Dachboden Süd")));
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestMainViewComments::commentThatCannotBeSavedChangesNothing_data() {
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("removeSlavesFolder");

    QTest::newRow("SLAVES folder missing") << "new" << true;
    QTest::newRow("character outside the code page") << "Ω sensor" << false;
}

void TestMainViewComments::commentThatCannotBeSavedChangesNothing() {
    QFETCH(QString, comment);
    QFETCH(bool, removeSlavesFolder);
    MainWindowBench bench;
    QVERIFY(bench.valid());
    const QString rom = romIdOf(0x28, 1);
    bench.sim.table().SLAVE_ROM[0] = rom;
    QVERIFY(ProgramFolder::write(bench.commentFile(rom), "old\r\n"));
    bench.view.Command_REFRESH_Click();
    const QStringList linesBefore = bench.lines();
    if (removeSlavesFolder)
        QVERIFY(QDir(bench.folder.slavesPath()).removeRecursively());
    bench.control<QListWidget>("List1")->setCurrentRow(0);
    bench.control<QLineEdit>("Text_EDIT")->setText(comment);

    bench.view.Command_SAVE_Click();

    QCOMPARE(bench.sim.messages.texts,
             QStringList{QStringLiteral("Kommentar nicht gespeichert !")});
    QCOMPARE(bench.lines(), linesBefore);
    QCOMPARE(bench.sim.table().SLAVE_COMMENT[0], QStringLiteral("old"));
    QCOMPARE(bench.control<QLineEdit>("Text_EDIT")->text(), comment);
    if (!removeSlavesFolder)
        QCOMPARE(ProgramFolder::read(bench.commentFile(rom)), QByteArray("old\r\n"));
}

void TestMainViewComments::aLineStandsForTheRowItShows() {
    // A hand-edited configuration left row 1 empty between two slaves.
    MainWindowBench bench;
    QVERIFY(bench.valid());
    const QString first = romIdOf(0x28, 1);
    const QString third = romIdOf(0x28, 3);
    bench.sim.table().SLAVE_ROM[0] = first;
    bench.sim.table().SLAVE_ROM[2] = third;
    QVERIFY(ProgramFolder::write(bench.commentFile(third), "row two\r\n"));
    bench.view.Command_REFRESH_Click();
    QCOMPARE(bench.lines().size(), 2);
    QVERIFY(bench.lines().at(1).startsWith(QStringLiteral("003---") + third));

    auto* list = bench.control<QListWidget>("List1");
    list->setCurrentRow(1);
    QCOMPARE(bench.control<QLineEdit>("Text_EDIT")->text(), QStringLiteral("row two"));
    bench.control<QLineEdit>("Text_EDIT")->setText(QStringLiteral("changed"));
    bench.view.Command_SAVE_Click();

    QCOMPARE(ProgramFolder::read(bench.commentFile(third)), QByteArray("changed\r\n"));
    QVERIFY(QFile::exists(bench.commentFile(first)));
    QCOMPARE(ProgramFolder::read(bench.commentFile(first)), QByteArray());
    QVERIFY(!QFile::exists(bench.commentFile(QString())));

    // The measuring loop selects by row too: its last selection is row 2's line.
    bench.sim.bus().clear();
    bench.view.Command_MESSEN_EINZELN_Click();
    QCOMPARE(bench.control<QLineEdit>("Text_EDIT")->text(), QStringLiteral("changed"));
}

void TestMainViewComments::measuringLoadsTheCommentOfALineSelectedAlready_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("tableChanged"); // else the edit box was typed over

    QTest::newRow("MESSEN einzeln, edit box typed over") << "Command_MESSEN_EINZELN" << false;
    QTest::newRow("MESSEN einzeln, comment changed in the table")
        << "Command_MESSEN_EINZELN" << true;
    QTest::newRow("SCRATCHPAD read, edit box typed over") << "Command_SCRATCHPAD" << false;
    QTest::newRow("SCRATCHPAD read, comment changed in the table") << "Command_SCRATCHPAD" << true;
}

void TestMainViewComments::measuringLoadsTheCommentOfALineSelectedAlready() {
    QFETCH(QString, button);
    QFETCH(bool, tableChanged);
    MainWindowBench bench;
    sim::addSlaves(bench.sim.bus(), QStringLiteral("28"));
    bench.click("Command_SEARCH");
    const QString rom = bench.sim.table().SLAVE_ROM[0];
    QVERIFY(ProgramFolder::write(bench.commentFile(rom), "Keller\r\n"));
    bench.view.Command_REFRESH_Click();
    auto* list = bench.control<QListWidget>("List1");
    auto* edit = bench.control<QLineEdit>("Text_EDIT");
    // The one line in use is selected before the loop selects it once more.
    list->setCurrentRow(0);
    QCOMPARE(edit->text(), QStringLiteral("Keller"));
    QString expected = QStringLiteral("Keller");
    if (tableChanged) {
        expected = QStringLiteral("Dachboden");
        bench.sim.table().SLAVE_COMMENT[0] = expected;
    } else {
        edit->setText(QStringLiteral("typed"));
    }

    bench.click(qPrintable(button));

    QCOMPARE(edit->text(), expected);
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestMainViewComments::listGrowsWithTheWindow() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    bench.view.show();
    auto* list = bench.control<QListWidget>("List1");
    auto* refresh = bench.control<QPushButton>("Command_REFRESH");
    const QSize listBefore = list->size();
    const int refreshBefore = refresh->y();

    bench.view.resize(bench.view.size() + QSize(200, 100));
    QCoreApplication::processEvents();

    QCOMPARE(list->size(), listBefore + QSize(200, 100));
    QCOMPARE(refresh->y(), refreshBefore + 100);
}

QTEST_MAIN(TestMainViewComments)
#include "tst_main_view_comments.moc"
