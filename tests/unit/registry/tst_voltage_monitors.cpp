#include "ProgramFolder.h"
#include "registry/VoltageMonitors.h"

#include <QFile>
#include <QTest>

using namespace quentaris;
using testing::ProgramFolder;

namespace {

// DS2438s (family 26, last); their check bytes play no part here.
const QString kMonitor = QStringLiteral("F100000574660A26");
const QString kOtherMonitor = QStringLiteral("1E00000574660B26");

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestVoltageMonitors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savedIdsAreReadBack();
    void linesThatNameNoDs2438ArePassedOver();
    void withoutAFileThereAreNone();
};

void TestVoltageMonitors::savedIdsAreReadBack() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    QVERIFY(saveVoltageMonitors(folder.path(), {kOtherMonitor, kMonitor}));
    QFile file(voltageMonitorsPath(folder.path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Sorted, CR LF: the same bytes whatever order the set had.
    QCOMPARE(file.readAll(), (kOtherMonitor + "\r\n" + kMonitor + "\r\n").toLatin1());
    QCOMPARE(readVoltageMonitors(folder.path()), (QSet<QString>{kMonitor, kOtherMonitor}));
    QVERIFY(saveVoltageMonitors(folder.path(), {}));
    QCOMPARE(readVoltageMonitors(folder.path()), QSet<QString>());
}

void TestVoltageMonitors::linesThatNameNoDs2438ArePassedOver() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    // Edited by hand on Linux: lower case, blanks, a thermometer, a short id, an empty line.
    QVERIFY(
        writeFile(voltageMonitorsPath(folder.path()),
                  " " + kMonitor.toLower().toLatin1() + " \n8F00000574660128\n0574660A26\n\r\n"));
    QCOMPARE(readVoltageMonitors(folder.path()), QSet<QString>{kMonitor});
}

void TestVoltageMonitors::withoutAFileThereAreNone() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    QCOMPARE(readVoltageMonitors(folder.path()), QSet<QString>());
}

QTEST_GUILESS_MAIN(TestVoltageMonitors)
#include "tst_voltage_monitors.moc"
