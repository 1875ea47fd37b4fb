#include "FileMode.h"
#include "PermissionsEnforced.h"
#include "ProgramFolder.h"
#include "SimStation.h"
#include "registry/ConfigFile.h"
#include "registry/DataFolder.h"

#include <QStandardPaths>
#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

enum class Place { Program, User, Requested };

} // namespace

class TestDataFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void savesLandInTheChosenFolder_data();
    void savesLandInTheChosenFolder();

private:
    QString userFolder() const {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
};

void TestDataFolder::initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("quentaris"));
    // The user's folder goes below ~/.qttest, never into a real user's data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(userFolder().endsWith(QLatin1String("/quentaris")));
}

void TestDataFolder::init() {
    QVERIFY(QDir(userFolder()).removeRecursively());
}

void TestDataFolder::cleanup() {
    QDir(userFolder()).removeRecursively();
}

void TestDataFolder::savesLandInTheChosenFolder_data() {
    QTest::addColumn<bool>("programWritable");
    QTest::addColumn<bool>("installedThere");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<Place>("place");

    QTest::newRow("build folder") << true << false << false << Place::Program;
    QTest::newRow("read-only program folder") << false << false << false << Place::User;
    // Root may write to /usr/bin; an installed program still keeps its files apart.
    QTest::newRow("install folder writable by root") << true << true << false << Place::User;
    QTest::newRow("--folder beside a writable program")
        << true << false << true << Place::Requested;
    QTest::newRow("--folder beside an installed program")
        << false << true << true << Place::Requested;
}

void TestDataFolder::savesLandInTheChosenFolder() {
    QFETCH(bool, programWritable);
    QFETCH(bool, installedThere);
    QFETCH(bool, requested);
    QFETCH(Place, place);
    ProgramFolder program;
    ProgramFolder other;
    QVERIFY(program.valid() && other.valid());
    const QString expected = place == Place::Program ? program.path()
                             : place == Place::User  ? userFolder()
                                                     : other.path();

    QString chosen;
    {
        const FileMode mode(program.path(), programWritable ? 0755 : 0555);
        const PermissionsEnforced enforced;
        chosen = chooseDataFolder(program.path(), requested ? other.path() : QString(),
                                  installedThere ? program.path() : QStringLiteral("/usr/bin"));
    }
    QCOMPARE(chosen, expected);
    QCOMPARE(QFileInfo(userFolder()).isDir(), place == Place::User);
    // Ready for the port links the README shows: ln -s /dev/ttyUSB0 <folder>/ports/COM1.
    QCOMPARE(QFileInfo(userFolder() + QStringLiteral("/ports")).isDir(), place == Place::User);

    // What the program saves on the first start goes there and nowhere else.
    SimStation bench;
    bench.station.table.SLAVE_ROM[0] = QStringLiteral("28C1A674050000D5");
    QVERIFY(SAVE_CONFIG(bench.station, chosen));
    MAKE_SLAVES_FOLDER(chosen);
    QVERIFY(QFileInfo(configFilePath(expected)).isFile());
    QVERIFY(QFileInfo(slavesFolderPath(expected)).isDir());
    for (const QString& elsewhere : {program.path(), other.path()}) {
        if (elsewhere != expected)
            QCOMPARE(QDir(elsewhere).isEmpty(), true);
    }
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
