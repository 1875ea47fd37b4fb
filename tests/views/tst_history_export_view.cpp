/*
 * Checks the history export dialog reached through "Verlauf exportieren" against a log the tests
 * write. HistoryViewsBench supplies the main window, a program folder and the simulated station
 * whose collected messages are compared. writeTwoReadings puts two readings of a commented sensor
 * into the log. Handlers registered with whenShown before the menu is triggered read and drive the
 * export dialog and the file dialog it opens. They record what they saw in an ExportSeen, which is
 * checked after the trigger returns.
 */
#include "HistoryViewsBench.h"
#include "views/Form_EXPORT.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// Both times fall inside a second, 250 and 750 ms past it. The dialog's whole-second fields cut
// them, and the export must still include the last one.
constexpr qint64 kFirst = 1'700'000'000'250;
constexpr qint64 kLast = 1'700'000'300'750;
// ROM id of the cellar sensor that both readings belong to.
const QString kCellar = QStringLiteral("2900000000000128");

// Two readings of the cellar, commented "Keller", in the bench's log.
bool writeTwoReadings(HistoryViewsBench& bench) {
    // Each step runs only if the one before succeeded, so false means that opening the log, saving
    // the comment or one cycle failed.
    HistoryLog log(bench.logPath());
    return log.open() && bench.saveComment(kCellar, QStringLiteral("Keller")) &&
           log.appendCycle({HistoryLogFile::checked(kFirst, kCellar, 21.5)}) &&
           log.appendCycle({HistoryLogFile::checked(kLast, kCellar, 22.25)});
}

// Null when the dialog has no QDateTimeEdit with this object name.
QDateTimeEdit* timeField(Form_EXPORT* dialog, const char* name) {
    return dialog->findChild<QDateTimeEdit*>(QLatin1String(name));
}

// What the two dialogs showed.
struct ExportSeen {
    // Values of the from and to fields when the dialog opened.
    QDateTime from;
    QDateTime to;
    // Set when the dialog was still visible after OK with an invalid range.
    bool refusedAndStayed = false;
    // First file the file dialog had selected when shown, i.e. its suggested name.
    QString offeredFile;
    bool fileDialogShown = false;
};

} // namespace

class TestHistoryExportView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesTheLogsReadingsToTheChosenFile();
    void startAfterEndIsRefusedAndTheDialogStays();
    void withoutReadingsNothingIsAsked_data();
    void withoutReadingsNothingIsAsked();
};

void TestHistoryExportView::writesTheLogsReadingsToTheChosenFile() {
    HistoryViewsBench bench;
    QVERIFY(bench.valid());
    QVERIFY(writeTwoReadings(bench));
    const QString path = bench.folder.path() + QStringLiteral("/Keller.csv");
    ExportSeen seen;
    // The handler reads the fields as shown, then presses OK, which opens the file dialog that the
    // nested handler deals with.
    whenShown<Form_EXPORT>(&bench.view, [&seen, path](Form_EXPORT* dialog) {
        seen.from = timeField(dialog, "Edit_VON")->dateTime();
        seen.to = timeField(dialog, "Edit_BIS")->dateTime();
        whenShown<QFileDialog>(dialog, [&seen, path](QFileDialog* files) {
            seen.fileDialogShown = true;
            seen.offeredFile = files->selectedFiles().value(0);
            // Replaces the suggested file with one in the test folder so the written file can be
            // read back.
            files->selectFile(path);
            static_cast<QDialog*>(files)->accept(); // Save, as a person presses it
        });
        clickCaptioned(dialog, QStringLiteral("OK"));
    });

    bench.trigger("MENUE_VERLAUF_EXPORTIEREN");

    // The fields show the first and last reading's seconds.
    QCOMPARE(seen.from.toMSecsSinceEpoch(), 1'700'000'000'000);
    QCOMPARE(seen.to.toMSecsSinceEpoch(), 1'700'000'300'000);
    QVERIFY(seen.fileDialogShown);
    QCOMPARE(QFileInfo(seen.offeredFile).fileName(), QStringLiteral("QUENTARIS-Verlauf.csv"));
    QCOMPARE(bench.sim.messages.texts,
             QStringList{QStringLiteral("Verlauf exportiert nach %1").arg(path)});
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    // A header and both readings, the last one inside its second.
    QCOMPARE(text.count("\r\n"), 3);
    QVERIFY(text.contains("Keller"));
    QVERIFY(text.contains("21.5"));
    QVERIFY(text.contains("22.25"));
}

void TestHistoryExportView::startAfterEndIsRefusedAndTheDialogStays() {
    HistoryViewsBench bench;
    QVERIFY(bench.valid());
    QVERIFY(writeTwoReadings(bench));
    ExportSeen seen;
    whenShown<Form_EXPORT>(&bench.view, [&seen](Form_EXPORT* dialog) {
        QDateTimeEdit* from = timeField(dialog, "Edit_VON");
        // One second past Bis makes the range invalid.
        from->setDateTime(timeField(dialog, "Edit_BIS")->dateTime().addSecs(1));
        clickCaptioned(dialog, QStringLiteral("OK"));
        // Read right after OK: still visible means the dialog refused the range and stayed open.
        seen.refusedAndStayed = dialog->isVisible();
        clickCaptioned(dialog, QStringLiteral("Abbrechen"));
    });

    bench.trigger("MENUE_VERLAUF_EXPORTIEREN");

    QVERIFY(seen.refusedAndStayed);
    QCOMPARE(bench.sim.messages.texts.size(), 1);
    QVERIFY2(bench.sim.messages.texts[0].contains(QStringLiteral("\"Von\" liegt nach \"Bis\"")),
             qPrintable(bench.sim.messages.texts[0]));
    // Nothing was written under the suggested file name in the folder.
    QVERIFY(!QFile::exists(bench.folder.path() + QStringLiteral("/QUENTARIS-Verlauf.csv")));
}

void TestHistoryExportView::withoutReadingsNothingIsAsked_data() {
    QTest::addColumn<bool>("logExists");
    QTest::addColumn<QString>("says");

    // A missing log must not be created by the export.
    QTest::newRow("no log file: none made") << false << "QUENTARIS.sqlite gibt es nicht";
    QTest::newRow("empty log") << true << "Der Verlauf ist leer";
}

void TestHistoryExportView::withoutReadingsNothingIsAsked() {
    QFETCH(bool, logExists);
    QFETCH(QString, says);
    HistoryViewsBench bench;
    QVERIFY(bench.valid());
    if (logExists)
        QVERIFY(HistoryLog(bench.logPath()).open());
    bool asked = false;
    // Catches any dialog at all, so the check below proves none was shown; rejecting keeps the
    // test from hanging if one were.
    whenShown<QDialog>(&bench.view, [&asked](QDialog* dialog) {
        asked = true;
        dialog->reject();
    });

    bench.trigger("MENUE_VERLAUF_EXPORTIEREN");

    QVERIFY(!asked);
    QCOMPARE(bench.sim.messages.texts.size(), 1);
    QVERIFY2(bench.sim.messages.texts[0].contains(says), qPrintable(bench.sim.messages.texts[0]));
    // The missing log stays missing and the empty one stays in place.
    QCOMPARE(QFile::exists(bench.logPath()), logExists);
}

QTEST_MAIN(TestHistoryExportView)
#include "tst_history_export_view.moc"
