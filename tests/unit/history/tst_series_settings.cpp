#include "history/SeriesSettings.h"

#include <QTest>

using namespace quentaris;

class TestSeriesSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void intervalOption_data();
    void intervalOption();
    void helpOption();
    void folderAndVersionOptions();
    void interfaceBaudOption_data();
    void interfaceBaudOption();
    void captionWhileASeriesRuns_data();
    void captionWhileASeriesRuns();
    void logLiesInTheProgramFolder();
};

void TestSeriesSettings::intervalOption_data() {
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<int>("interval");          // 0: refused
    QTest::addColumn<QString>("errorSays");

    QTest::newRow("none: a minute") << QStringList{} << 60 << "";
    QTest::newRow("--interval 5") << QStringList{"--interval", "5"} << 5 << "";
    QTest::newRow("--interval=5") << QStringList{"--interval=5"} << 5 << "";
    QTest::newRow("one second") << QStringList{"--interval", "1"} << 1 << "";
    QTest::newRow("a day") << QStringList{"--interval", "86400"} << 86400 << "";
    QTest::newRow("a file name beside it is left alone")
        << QStringList{"--interval", "5", "extra"} << 5 << "";
    QTest::newRow("zero refused") << QStringList{"--interval", "0"} << 0 << "1 bis 86400";
    QTest::newRow("negative refused") << QStringList{"--interval", "-5"} << 0 << "1 bis 86400";
    QTest::newRow("beyond a day refused")
        << QStringList{"--interval", "86401"} << 0 << "1 bis 86400";
    QTest::newRow("a fraction refused") << QStringList{"--interval", "2.5"} << 0 << "2.5";
    QTest::newRow("not a number refused") << QStringList{"--interval", "abc"} << 0 << "abc";
    QTest::newRow("without its value refused") << QStringList{"--interval"} << 0 << "interval";
    QTest::newRow("unknown option refused") << QStringList{"--intervall", "5"} << 0 << "intervall";
}

void TestSeriesSettings::intervalOption() {
    QFETCH(QStringList, arguments);
    QFETCH(int, interval);
    QFETCH(QString, errorSays);
    QString error;
    const std::optional<ProgramOptions> options =
        parseProgramOptions(QStringList{"quentaris"} + arguments, error);
    if (interval == 0) {
        QVERIFY(!options);
        QVERIFY2(error.contains(errorSays), qPrintable(error));
        return;
    }
    QVERIFY2(options, qPrintable(error));
    QCOMPARE(options->intervalSeconds, interval);
    QVERIFY(!options->help);
}

void TestSeriesSettings::helpOption() {
    QString error;
    const std::optional<ProgramOptions> options =
        parseProgramOptions({"quentaris", "--help"}, error);
    QVERIFY(options);
    QVERIFY(options->help);
    QVERIFY2(options->help->contains(QStringLiteral("--interval <S>")), qPrintable(*options->help));
}

void TestSeriesSettings::folderAndVersionOptions() {
    QString error;
    const std::optional<ProgramOptions> plain = parseProgramOptions({"quentaris"}, error);
    QVERIFY2(plain, qPrintable(error));
    QVERIFY(plain->folder.isEmpty());
    QVERIFY(!plain->version);
    const std::optional<ProgramOptions> chosen = parseProgramOptions(
        {"quentaris", "--folder", "/srv/boiler", "--interval", "5", "--version"}, error);
    QVERIFY2(chosen, qPrintable(error));
    QCOMPARE(chosen->folder, QStringLiteral("/srv/boiler"));
    QCOMPARE(chosen->intervalSeconds, 5);
    QVERIFY(chosen->version);
    QVERIFY(!parseProgramOptions({"quentaris", "--folder"}, error));
    QVERIFY2(error.contains(QStringLiteral("folder")), qPrintable(error));
}

void TestSeriesSettings::interfaceBaudOption_data() {
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<int>("baud");              // 0: refused
    QTest::newRow("none: the DS2480B's fastest") << QStringList{} << 115200;
    QTest::newRow("9600 keeps it there") << QStringList{"--interface-baud", "9600"} << 9600;
    QTest::newRow("57600") << QStringList{"--interface-baud=57600"} << 57600;
    QTest::newRow("the bus interface's 4800 refused")
        << QStringList{"--interface-baud", "4800"} << 0;
    QTest::newRow("not a number refused") << QStringList{"--interface-baud", "fast"} << 0;
}

void TestSeriesSettings::interfaceBaudOption() {
    QFETCH(QStringList, arguments);
    QFETCH(int, baud);
    QString error;
    const std::optional<ProgramOptions> options =
        parseProgramOptions(QStringList{"quentaris"} + arguments, error);
    if (baud == 0) {
        QVERIFY(!options);
        QVERIFY2(error.contains(QStringLiteral("9600, 19200, 57600 oder 115200")),
                 qPrintable(error));
        return;
    }
    QVERIFY2(options, qPrintable(error));
    QCOMPARE(options->interfaceBaudRate, baud);
}

void TestSeriesSettings::captionWhileASeriesRuns_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("caption");

    QTest::newRow("none running: nothing") << false << 60 << "";
    QTest::newRow("every minute") << true << 60 << "  Messreihe alle 60 s";
    QTest::newRow("every five seconds") << true << 5 << "  Messreihe alle 5 s";
}

void TestSeriesSettings::captionWhileASeriesRuns() {
    QFETCH(bool, running);
    QFETCH(int, interval);
    QFETCH(QString, caption);
    QCOMPARE(seriesCaption(running, interval), caption);
}

void TestSeriesSettings::logLiesInTheProgramFolder() {
    QCOMPARE(historyLogPath(QStringLiteral("/opt/quentaris")),
             QStringLiteral("/opt/quentaris/QUENTARIS.sqlite"));
}

QTEST_APPLESS_MAIN(TestSeriesSettings)
#include "tst_series_settings.moc"
