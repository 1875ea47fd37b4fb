#include "registry/Windows1252.h"

#include <QTest>

using namespace quentaris;

class TestWindows1252 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyByteSurvivesDecodeAndEncode();
    void bytesDecodeToTheirCharacters_data();
    void bytesDecodeToTheirCharacters();
    void charactersOutsideTheCodePageAreRefused_data();
    void charactersOutsideTheCodePageAreRefused();
    void linesEndAtCrLfLoneCrOrLoneLf_data();
    void linesEndAtCrLfLoneCrOrLoneLf();
};

void TestWindows1252::everyByteSurvivesDecodeAndEncode() {
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(static_cast<char>(byte));

    const QString text = fromWindows1252(everyByte);
    QCOMPARE(text.size(), 256);
    // Bijective: no two bytes share a character.
    QCOMPARE(QSet<QChar>(text.begin(), text.end()).size(), 256);
    QCOMPARE(toWindows1252(text), std::optional<QByteArray>(everyByte));
}

void TestWindows1252::bytesDecodeToTheirCharacters_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("character");

    QTest::newRow("ASCII letter") << 0x41 << 0x41;
    QTest::newRow("CR") << 0x0D << 0x0D;
    QTest::newRow("euro sign") << 0x80 << 0x20AC;
    QTest::newRow("unassigned 81h") << 0x81 << 0x81;
    QTest::newRow("single low quote") << 0x82 << 0x201A;
    QTest::newRow("unassigned 8Dh") << 0x8D << 0x8D;
    QTest::newRow("Z with caron") << 0x8E << 0x17D;
    QTest::newRow("unassigned 8Fh") << 0x8F << 0x8F;
    QTest::newRow("unassigned 90h") << 0x90 << 0x90;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    QTest::newRow("unassigned 9Dh") << 0x9D << 0x9D;
    QTest::newRow("Y with diaeresis") << 0x9F << 0x178;
    QTest::newRow("no-break space") << 0xA0 << 0xA0;
    QTest::newRow("u umlaut") << 0xFC << 0xFC;
    QTest::newRow("y with diaeresis") << 0xFF << 0xFF;
}

void TestWindows1252::bytesDecodeToTheirCharacters() {
    QFETCH(int, byte);
    QFETCH(int, character);

    const QByteArray bytes(1, static_cast<char>(byte));
    QCOMPARE(fromWindows1252(bytes), QString(QChar(character)));
    QCOMPARE(toWindows1252(QString(QChar(character))), std::optional<QByteArray>(bytes));
}

void TestWindows1252::charactersOutsideTheCodePageAreRefused_data() {
    QTest::addColumn<QString>("text");

    // 80h and 9Fh are bytes of the code page, but their characters are others.
    QTest::newRow("U+0080") << QString(QChar(0x80));
    QTest::newRow("U+009F") << QString(QChar(0x9F));
    QTest::newRow("A with macron") << QStringLiteral("ok \u0100");
    QTest::newRow("Greek alpha") << QStringLiteral("\u03B1");
    QTest::newRow("emoji") << QStringLiteral("note \U0001F600");
}

void TestWindows1252::charactersOutsideTheCodePageAreRefused() {
    QFETCH(QString, text);
    QCOMPARE(toWindows1252(text), std::nullopt);
}

void TestWindows1252::linesEndAtCrLfLoneCrOrLoneLf_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("lines");

    using Lines = QList<QByteArray>;
    QTest::newRow("empty file") << QByteArray() << Lines{};
    QTest::newRow("last line without end") << QByteArray("a") << Lines{"a"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << Lines{"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << Lines{"a", "b"};
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << Lines{"a", "b"};
    QTest::newRow("mixed ends") << QByteArray("a\r\nb\rc\nd") << Lines{"a", "b", "c", "d"};
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << Lines{"", ""};
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << Lines{"a", "", "b"};
    QTest::newRow("CR CR LF is two ends") << QByteArray("a\r\r\nb") << Lines{"a", "", "b"};
    QTest::newRow("high bytes kept") << QByteArray("\x80\xFF\x81\r\n") << Lines{"\x80\xFF\x81"};
}

void TestWindows1252::linesEndAtCrLfLoneCrOrLoneLf() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(fileLines(bytes), lines);
}

QTEST_GUILESS_MAIN(TestWindows1252)
#include "tst_windows1252.moc"
