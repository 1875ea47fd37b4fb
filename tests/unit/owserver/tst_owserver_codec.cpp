// The owserver messages as bytes, the device names and values as Debian's owserver 3.2 answers
// them (recorded from it on the simulated bus), and the paths its clients send.

#include "OwserverMessages.h"
#include "owserver/BusPath.h"
#include "owserver/MessageCodec.h"
#include "owserver/Protocol.h"
#include "owserver/RequestReader.h"
#include "owserver/ValueFormat.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::owserver;
using namespace quentaris::testing;

namespace {

// Six big-endian words and a payload.
QByteArray words(std::initializer_list<qint32> values, const QByteArray& payload = {}) {
    // The payload is appended unchanged after the header words, so the caller has to write its
    // length into the header itself. For example, words({0, 12, ...}, "        21.5") carries a
    // twelve-byte value.
    return owserverWords(values) + payload;
}

// Every request built here points at the temperature of the device kCode names. Only the type,
// size, offset and value differ between rows, and the reply rows depend on the size and offset.
// The type is stored as its qint32 number, because Request keeps the raw word.
Request request(MessageType type, qint32 size = 65536, qint32 offset = 0, QByteArray value = {}) {
    Request made;
    made.type = static_cast<qint32>(type);
    made.size = size;
    made.offset = offset;
    made.path = "/28.010000000000/temperature";
    made.value = std::move(value);
    return made;
}

// The ROM code that every device-name, presence and path row refers to. Its middle six bytes
// appear in names as 010000000000, and its last byte, 0x29, is what the names show as the check
// byte.
const RomBytes kCode{0x28, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x29};

} // namespace

// Data-driven QTest: each slot ending in _data adds named rows, and the slot of the same name runs
// once per row, fetching the columns with QFETCH.
class OwserverCodecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerDecoding_data();
    void headerDecoding();
    void requestPayload_data();
    void requestPayload();
    void replyMessages_data();
    void replyMessages();
    void readerTakesOneRequestAtATime();
    void readerRefusesAHeaderAnnouncingTooMuch();
    void deviceNames_data();
    void deviceNames();
    void deviceNamesParsed_data();
    void deviceNamesParsed();
    void temperatureValues_data();
    void temperatureValues();
    void clientTemperaturesInCelsius();
    void paths_data();
    void paths();
};

// The limit passed by headerDecoding is 4096, and the second word is checked against it. A value
// of 4096 is accepted, while 4097, a negative value, or 0x7fffffff is refused. Refused rows carry
// zeros for type and flags that are never compared.
void OwserverCodecTest::headerDecoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint32>("type");
    QTest::addColumn<quint32>("flags");

    QTest::newRow("a READ as owread sends it")
        << words({0, 29, 2, 0x10a, 65536, 0}) << true << 2 << 0x10aU;
    QTest::newRow("a payload at the limit") << words({0, 4096, 7, 0, 0, 0}) << true << 7 << 0U;
    QTest::newRow("a payload of gigabytes")
        << words({0, 0x7fffffff, 2, 0, 0, 0}) << false << 0 << 0U;
    QTest::newRow("a payload just above the limit")
        << words({0, 4097, 2, 0, 0, 0}) << false << 0 << 0U;
    QTest::newRow("a negative payload") << words({0, -1, 2, 0, 0, 0}) << false << 0 << 0U;
    // The fourth word, 0x85000000, would be negative as a qint32. It must come back as the same
    // unsigned flags value.
    QTest::newRow("a high flag word stays unsigned")
        << words({0, 0, 1, qint32(0x85000000), 0, 0}) << true << 1 << 0x85000000U;
    // Five words are 20 bytes, four short of a whole header, so decoding yields no header at all.
    QTest::newRow("fewer than 24 bytes") << words({0, 0, 1, 0, 0}) << false << 0 << 0U;
}

void OwserverCodecTest::headerDecoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QFETCH(qint32, type);
    QFETCH(quint32, flags);
    const std::optional<RequestHeader> header = decodeRequestHeader(bytes, 4096);
    QCOMPARE(header.has_value(), accepted);
    // Type and flags are compared only for accepted rows. A refused header has no fields to
    // compare.
    if (header) {
        QCOMPARE(header->type, type);
        QCOMPARE(header->flags, flags);
    }
}

// The path runs to the first NUL, or over the whole payload when there is none. Only a WRITE (type
// 3) takes a value after the NUL: at most size bytes, or fewer if fewer arrived. For example, size
// 2 over "/a\0" "1234" gives "12".
void OwserverCodecTest::requestPayload_data() {
    QTest::addColumn<qint32>("type");
    QTest::addColumn<qint32>("size");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("value");

    // The explicit length keeps the trailing NUL in the array. The constructor that takes only a
    // char pointer would stop at it.
    QTest::newRow("a path ended by NUL") << 2 << 65536 << QByteArray("/28.010000000000/type\0", 22)
                                         << QByteArray("/28.010000000000/type") << QByteArray();
    QTest::newRow("OWNet's path without NUL")
        << 7 << 33000 << QByteArray("/") << QByteArray("/") << QByteArray();
    // The literal is split after "\0" so the following digit is not read as part of an octal
    // escape. Written as "\05", it would be one byte of value 5, not NUL then '5'.
    QTest::newRow("a WRITE's value after the path")
        << 3 << 1
        << QByteArray("/28.010000000000/templow\0"
                      "5",
                      26)
        << QByteArray("/28.010000000000/templow") << QByteArray("5");
    QTest::newRow("a value longer than its size is cut") << 3 << 2
                                                         << QByteArray("/a\0"
                                                                       "1234",
                                                                       7)
                                                         << QByteArray("/a") << QByteArray("12");
    // A size of 50 with only two value bytes present does not wait or pad. It takes the "12" that
    // arrived.
    QTest::newRow("a size beyond the payload takes what came")
        << 3 << 50
        << QByteArray("/a\0"
                      "12",
                      5)
        << QByteArray("/a") << QByteArray("12");
    // With no NUL, the whole payload is the path, even for a WRITE with size 5, and the value
    // stays empty.
    QTest::newRow("a WRITE without NUL has no value")
        << 3 << 5 << QByteArray("/a") << QByteArray("/a") << QByteArray();
    QTest::newRow("a READ ignores what follows the NUL") << 2 << 10
                                                         << QByteArray("/a\0"
                                                                       "xyz",
                                                                       6)
                                                         << QByteArray("/a") << QByteArray();
    // An empty payload gives an empty path, not "/". Mapping that to the bus root is left to
    // parsePath.
    QTest::newRow("an empty payload") << 1 << 0 << QByteArray() << QByteArray() << QByteArray();
}

void OwserverCodecTest::requestPayload() {
    QFETCH(qint32, type);
    QFETCH(qint32, size);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, value);
    RequestHeader header;
    header.type = type;
    header.size = size;
    // payloadLength is set to the real payload size so decodeRequest sees a header consistent with
    // the bytes it gets. The flags keep their defaults.
    header.payloadLength = static_cast<qint32>(payload.size());
    const Request decoded = decodeRequest(header, payload);
    QCOMPARE(decoded.path, path);
    QCOMPARE(decoded.value, value);
}

// The reply words used here are: version, payload length, return value, flags (0x102 from
// replyMessages), size and offset. A value reply sends the slice starting at offset and at most
// size bytes long, and returns its length.
void OwserverCodecTest::replyMessages_data() {
    QTest::addColumn<Request>("request");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QByteArray>("bytes");

    // Twelve characters wide, like the padded values in temperatureValues, so the slicing rows
    // below can count on a 12-byte value.
    const Reply temperature = Reply::value("        21.5");
    QTest::newRow("a whole value") << request(MessageType::Read) << temperature
                                   << words({0, 12, 12, 0x102, 12, 0}, "        21.5");
    // A size of 5 takes the first five bytes, all spaces. The payload, return and size words are
    // all 5.
    QTest::newRow("cut to the size asked")
        << request(MessageType::Read, 5) << temperature << words({0, 5, 5, 0x102, 5, 0}, "     ");
    // An offset of 4 leaves 12 − 4 = 8 bytes, "    21.5". The offset word echoes 4.
    QTest::newRow("from the offset asked") << request(MessageType::Read, 12, 4) << temperature
                                           << words({0, 8, 8, 0x102, 8, 4}, "    21.5");
    // Offset 20 lies past the 12 bytes, so the payload is empty and the offset word is 0 rather
    // than 20.
    QTest::newRow("an offset beyond the value")
        << request(MessageType::Read, 100, 20) << temperature << words({0, 0, 0, 0x102, 0, 0});
    // A size of zero is not an empty success. It returns −90 with no payload, the same as the
    // negative sizes below.
    QTest::newRow("a read of no bytes")
        << request(MessageType::Read, 0) << temperature << words({0, 0, -90, 0x102, 0, 0});
    QTest::newRow("a negative size")
        << request(MessageType::Read, -1) << temperature << words({0, 0, -90, 0x102, 0, 0});
    QTest::newRow("the most negative size") << request(MessageType::Read, INT32_MIN, 4)
                                            << temperature << words({0, 0, -90, 0x102, 0, 0});
    // A negative offset is answered with −22, a different return value from that for a bad size.
    QTest::newRow("a negative offset")
        << request(MessageType::Read, 12, -4) << temperature << words({0, 0, -22, 0x102, 0, 0});
    QTest::newRow("the most negative offset") << request(MessageType::Read, 12, INT32_MIN)
                                              << temperature << words({0, 0, -22, 0x102, 0, 0});
    // Neither is taken as a length to make room for, nor overflows where they meet.
    QTest::newRow("the largest size") << request(MessageType::Read, INT32_MAX, 4) << temperature
                                      << words({0, 8, 8, 0x102, 8, 4}, "    21.5");
    QTest::newRow("the largest size and offset") << request(MessageType::Read, INT32_MAX, INT32_MAX)
                                                 << temperature << words({0, 0, 0, 0x102, 0, 0});
    // A failed reply puts its code in the return word and sends nothing else.
    QTest::newRow("an error") << request(MessageType::Read) << Reply::failed(-1)
                              << words({0, 0, -1, 0x102, 0, 0});
    // The boolean marks an entry as a directory; the DIRALLSLASH row shows only those entries
    // gaining a slash. The second argument appears in the last word of the listing's final
    // message.
    const Reply listing = Reply::listing(
        {{"/10.040000000000", true}, {"/28.010000000000", true}, {"/simultaneous", true}}, 0x8002);
    // Each entry is a message of its own. The payload word counts the NUL (17) and the size word
    // does not (16). A closing message with an empty payload carries 0x8002 in its last word.
    QTest::newRow("DIR: a message per entry, then the abilities")
        << request(MessageType::Dir) << listing
        << words({0, 17, 0, 0x102, 16, 0}, QByteArray("/10.040000000000\0", 17)) +
               words({0, 17, 0, 0x102, 16, 0}, QByteArray("/28.010000000000\0", 17)) +
               words({0, 14, 0, 0x102, 13, 0}, QByteArray("/simultaneous\0", 14)) +
               words({0, 0, 0, 0x102, 0, 0x8002});
    // One message with the entries joined by commas: 16 + 1 + 16 + 1 + 13 = 47 characters for the
    // size word, plus the NUL for a payload of 48.
    QTest::newRow("DIRALL: the entries joined")
        << request(MessageType::DirAll) << listing
        << words({0, 48, 0, 0x102, 47, 0x8002},
                 QByteArray("/10.040000000000,/28.010000000000,/simultaneous\0", 48));
    // The directory entry gains a slash and the other does not: 24 + 1 + 19 = 44 characters, 45
    // with the NUL.
    QTest::newRow("DIRALLSLASH: directories end in a slash")
        << request(MessageType::DirAllSlash)
        << Reply::listing({{"/28.010000000000/errata", true}, {"/28.010000000000/id", false}}, 0)
        << words({0, 45, 0, 0x102, 44, 0},
                 QByteArray("/28.010000000000/errata/,/28.010000000000/id\0", 45));
    // A GET whose reply is a listing is encoded as DIRALL, here with a single entry.
    QTest::newRow("GET of a directory lists it as DIRALL")
        << request(MessageType::Get) << Reply::listing({{"/28.010000000000", true}}, 0x8002)
        << words({0, 17, 0, 0x102, 16, 0x8002}, QByteArray("/28.010000000000\0", 17));
    // An empty listing sends no NUL, so both length words are 0. An empty DIR sends only the
    // closing message, whose last word is 0 here.
    QTest::newRow("an empty listing")
        << request(MessageType::DirAll) << Reply::listing({}, 0) << words({0, 0, 0, 0x102, 0, 0});
    QTest::newRow("an empty DIR") << request(MessageType::Dir) << Reply::listing({}, 0)
                                  << words({0, 0, 0, 0x102, 0, 0});
    // The eight bytes are kCode's, written as characters: '(' is 0x28 and ')' is 0x29. The payload
    // is raw, so the size word stays 0 rather than 8.
    QTest::newRow("PRESENT: the code in bus order")
        << request(MessageType::Present) << Reply::presence(QByteArray("(\1\0\0\0\0\0)", 8))
        << words({0, 8, 0, 0x102, 0, 0}, QByteArray("(\1\0\0\0\0\0)", 8));
    // A WRITE reply has no payload. Its size word reports the three bytes of "500".
    QTest::newRow("a WRITE tells the bytes it took")
        << request(MessageType::Write, 3, 0, "500") << Reply::done()
        << words({0, 0, 0, 0x102, 3, 0});
    QTest::newRow("NOP") << request(MessageType::Nop) << Reply::done()
                         << words({0, 0, 0, 0x102, 0, 0});
}

void OwserverCodecTest::replyMessages() {
    QFETCH(Request, request);
    QFETCH(Reply, reply);
    QFETCH(QByteArray, bytes);
    // The bytes are compared as spaced hex so a failure shows which word differs. Every row is
    // encoded with flags 0x102, which reappear in the fourth word.
    QCOMPARE(encodeReply(request, reply, 0x102).toHex(' '), bytes.toHex(' '));
}

// The stream holds two requests: a 24-byte header with a 2-byte payload "/\0", then a header with
// no payload. The first request must end at exactly 26 bytes.
void OwserverCodecTest::readerTakesOneRequestAtATime() {
    const QByteArray first = words({0, 2, 7, 0, 0, 0}, QByteArray("/\0", 2));
    const QByteArray second = words({0, 0, 1, 0, 0, 0});
    const QByteArray stream = first + second;
    RequestReader reader(4096);
    // A fresh reader has seen no byte, so started() is false until the first append.
    QVERIFY(!reader.started());
    // A byte at a time, as a slow client sends it: the reader never takes a byte of the next.
    qsizetype position = 0;
    // Each append of one byte must be accepted while wanted() is positive. Reading ends after byte
    // 26, when the first request is complete.
    while (reader.state() == RequestReader::State::Reading) {
        QVERIFY(reader.wanted() > 0);
        position += reader.append(QByteArrayView(stream).sliced(position, 1));
        QVERIFY(reader.started());
    }
    QCOMPARE(position, first.size());
    QCOMPARE(reader.wanted(), 0);
    // A complete request blocks the reader: it takes none of the following bytes until take() is
    // called.
    QCOMPARE(reader.append(stream.sliced(position)), 0);
    const Request listing = reader.take();
    QCOMPARE(listing.type, 7);
    QCOMPARE(listing.path, QByteArray("/"));
    // take() returns the reader to its unstarted state, ready for the second header.
    QVERIFY(!reader.started());
    // The rest at once: a header without payload is a request on its own.
    QCOMPARE(reader.append(stream.sliced(position)), second.size());
    QCOMPARE(reader.state(), RequestReader::State::Complete);
    QCOMPARE(reader.take().type, 1);
}

// A header announcing 1 << 30 payload bytes exceeds the 4096 limit. The reader consumes only the
// 24 header bytes, none of the 100 that follow, then wants nothing more.
void OwserverCodecTest::readerRefusesAHeaderAnnouncingTooMuch() {
    RequestReader reader(4096);
    const QByteArray header = words({0, 1 << 30, 2, 0, 0, 0});
    QCOMPARE(reader.append(header + QByteArray(100, 'x')), header.size());
    QCOMPARE(reader.state(), RequestReader::State::Refused);
    QCOMPARE(reader.wanted(), 0);
}

// The top byte of the flags picks one of six spellings: f is the family byte, i the six id bytes,
// c the check byte, with dots where the row names show them.
void OwserverCodecTest::deviceNames_data() {
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("f.i") << 0x00000000U << QByteArray("28.010000000000");
    QTest::newRow("fi") << 0x01000000U << QByteArray("28010000000000");
    QTest::newRow("f.i.c") << 0x02000000U << QByteArray("28.010000000000.29");
    QTest::newRow("f.ic") << 0x03000000U << QByteArray("28.01000000000029");
    QTest::newRow("fi.c") << 0x04000000U << QByteArray("28010000000000.29");
    QTest::newRow("fic") << 0x05000000U << QByteArray("2801000000000029");
    // 0x0003010a includes 0x30000, the bits that select Rankine in temperatureValues, yet the name
    // is unchanged.
    QTest::newRow("other bits alone do not change it")
        << 0x0003010aU << QByteArray("28.010000000000");
}

void OwserverCodecTest::deviceNames() {
    QFETCH(quint32, flags);
    QFETCH(QByteArray, name);
    QCOMPARE(deviceName(kCode, flags), name);
    // Every spelling must parse back to the same kCode, so names and parsing stay inverses.
    QCOMPARE(parseDeviceName(name), std::optional<RomBytes>(kCode));
}

void OwserverCodecTest::deviceNamesParsed_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("lower-case hex") << QByteArray("28.01000000000029") << true;
    QTest::newRow("a wrong check byte") << QByteArray("28.010000000000.30") << false;
    // Sixteen hex digits are present, but the dot falls after twelve of them instead of fourteen,
    // so no accepted grouping matches.
    QTest::newRow("check byte without its dot, dotted elsewhere")
        << QByteArray("28.0100000000.00") << false;
    // Eighteen digits are too many, and twelve below are too few: a name needs fourteen digits, or
    // sixteen with the check byte.
    QTest::newRow("too long") << QByteArray("28.0100000000002900") << false;
    QTest::newRow("too short") << QByteArray("28.0100000000") << false;
    QTest::newRow("not hex") << QByteArray("28.01000000000G") << false;
    QTest::newRow("a word") << QByteArray("uncached") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void OwserverCodecTest::deviceNamesParsed() {
    QFETCH(QByteArray, name);
    QFETCH(bool, accepted);
    QCOMPARE(parseDeviceName(name).has_value(), accepted);
}

// Scale bits: 0x10000 gives Fahrenheit, 0x20000 Kelvin and 0x30000 Rankine. Text is right-aligned
// in twelve characters. For example, 21.5 C is 21.5 × 1.8 + 32 = 70.7 F, 21.5 + 273.15 = 294.65 K,
// and 70.7 + 459.67 = 530.37 R.
void OwserverCodecTest::temperatureValues_data() {
    QTest::addColumn<double>("celsius");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QByteArray>("text");
    const quint32 fahrenheit = 0x10000;
    const quint32 kelvin = 0x20000;
    const quint32 rankine = 0x30000;
    QTest::newRow("21.5 C") << 21.5 << 0U << QByteArray("        21.5");
    QTest::newRow("21.5 F") << 21.5 << fahrenheit << QByteArray("        70.7");
    QTest::newRow("21.5 K") << 21.5 << kelvin << QByteArray("      294.65");
    QTest::newRow("21.5 R") << 21.5 << rankine << QByteArray("      530.37");
    QTest::newRow("-10.125 C") << -10.125 << 0U << QByteArray("     -10.125");
    QTest::newRow("-10.125 F") << -10.125 << fahrenheit << QByteArray("      13.775");
    QTest::newRow("-10.125 K") << -10.125 << kelvin << QByteArray("     263.025");
    QTest::newRow("-10.125 R") << -10.125 << rankine << QByteArray("     473.445");
    QTest::newRow("25.0625 C") << 25.0625 << 0U << QByteArray("     25.0625");
    QTest::newRow("25.0625 F") << 25.0625 << fahrenheit << QByteArray("     77.1125");
    // Six significant digits are kept: 25.0625 + 273.15 = 298.2125 shows as 298.212, and 536.7825
    // R rounds to 536.783.
    QTest::newRow("25.0625 K: six digits") << 25.0625 << kelvin << QByteArray("     298.212");
    QTest::newRow("25.0625 R: six digits") << 25.0625 << rankine << QByteArray("     536.783");
    // A whole result prints without a decimal point: 25 × 1.8 + 32 gives "77".
    QTest::newRow("a whole number") << 25.0 << fahrenheit << QByteArray("          77");
    QTest::newRow("0.5 R") << 0.5 << rankine << QByteArray("      492.57");
    QTest::newRow("a limit of 70 in Fahrenheit")
        << 70.0 << fahrenheit << QByteArray("         158");
    // These flags produce the bare value, with the twelve-character padding removed.
    QTest::newRow("trimmed, as owhttpd asks") << 21.5 << 0x144U << QByteArray("21.5");
    QTest::newRow("zero") << 0.0 << 0U << QByteArray("           0");
}

void OwserverCodecTest::temperatureValues() {
    QFETCH(double, celsius);
    QFETCH(quint32, flags);
    QFETCH(QByteArray, text);
    QCOMPARE(temperatureValue(celsius, flags), text);
}

// Each value is formatted in each scale, then read back and converted to Celsius with the same
// flags, and must return unchanged. QCOMPARE on doubles compares fuzzily, so six-digit rounding
// such as 398.15 K still matches.
void OwserverCodecTest::clientTemperaturesInCelsius() {
    for (const quint32 flags : {0x0U, 0x10000U, 0x20000U, 0x30000U}) {
        for (const double celsius : {-55.0, 0.0, 21.5, 125.0})
            QCOMPARE(celsiusOf(temperatureValue(celsius, flags).toDouble(), flags), celsius);
    }
    // Integers are padded to the same width as temperatures, and flag::kTrim drops the padding.
    QCOMPARE(integerValue(12, 0), QByteArray("          12"));
    QCOMPARE(integerValue(12, flag::kTrim), QByteArray("12"));
}

// The prefix is the path as normalised: a leading slash added, a trailing slash after a device or
// uncached dropped, the device's spelling kept. Rows that must be refused carry zeros and empty
// arrays that are never compared.
void OwserverCodecTest::paths_data() {
    using Place = BusPath::Place;
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("uncached");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QByteArray>("prefix");

    QTest::newRow("the bus") << QByteArray("/") << true << int(Place::Root) << false << QByteArray()
                             << QByteArray();
    // An empty path means the bus root, just like "/".
    QTest::newRow("an empty path")
        << QByteArray() << true << int(Place::Root) << false << QByteArray() << QByteArray();
    QTest::newRow("uncached") << QByteArray("/uncached") << true << int(Place::Root) << true
                              << QByteArray() << QByteArray("/uncached");
    QTest::newRow("uncached with slash") << QByteArray("/uncached/") << true << int(Place::Root)
                                         << true << QByteArray() << QByteArray("/uncached");
    QTest::newRow("a device") << QByteArray("/28.010000000000") << true << int(Place::Device)
                              << false << QByteArray() << QByteArray("/28.010000000000");
    QTest::newRow("a device with slash keeps its spelling")
        << QByteArray("/2801000000000029/") << true << int(Place::Device) << false << QByteArray()
        << QByteArray("/2801000000000029");
    QTest::newRow("a property") << QByteArray("/28.010000000000/temperature") << true
                                << int(Place::Property) << false << QByteArray("temperature")
                                << QByteArray("/28.010000000000/temperature");
    QTest::newRow("without the leading slash")
        << QByteArray("28.010000000000/type") << true << int(Place::Property) << false
        << QByteArray("type") << QByteArray("/28.010000000000/type");
    QTest::newRow("an uncached property")
        << QByteArray("/uncached/28.010000000000/temperature") << true << int(Place::Property)
        << true << QByteArray("temperature") << QByteArray("/uncached/28.010000000000/temperature");
    QTest::newRow("simultaneous") << QByteArray("/simultaneous") << true << int(Place::Simultaneous)
                                  << false << QByteArray() << QByteArray("/simultaneous");
    QTest::newRow("simultaneous temperature")
        << QByteArray("/simultaneous/temperature") << true << int(Place::SimultaneousProperty)
        << false << QByteArray("temperature") << QByteArray("/simultaneous/temperature");
    QTest::newRow("alarm") << QByteArray("/alarm") << true << int(Place::Alarm) << false
                           << QByteArray() << QByteArray("/alarm");
    // An alarm prefix before a device still yields a Property place. The prefix keeps "/alarm",
    // and uncached stays false.
    QTest::newRow("a device found in alarm")
        << QByteArray("/alarm/28.010000000000/temperature") << true << int(Place::Property) << false
        << QByteArray("temperature") << QByteArray("/alarm/28.010000000000/temperature");
    // A trailing slash is allowed after a device or uncached, but not after a property.
    QTest::newRow("a property with a slash") << QByteArray("/28.010000000000/type/") << false << 0
                                             << false << QByteArray() << QByteArray();
    QTest::newRow("an empty step") << QByteArray("//28.010000000000//type") << false << 0 << false
                                   << QByteArray() << QByteArray();
    QTest::newRow("below a property") << QByteArray("/28.010000000000/type/x") << false << 0
                                      << false << QByteArray() << QByteArray();
    QTest::newRow("no device") << QByteArray("/nonsense") << false << 0 << false << QByteArray()
                               << QByteArray();
    QTest::newRow("a wrong check byte") << QByteArray("/28.010000000000.30/type") << false << 0
                                        << false << QByteArray() << QByteArray();
    // Uncached may appear only once. A second one is refused rather than ignored.
    QTest::newRow("uncached twice")
        << QByteArray("/uncached/uncached") << false << 0 << false << QByteArray() << QByteArray();
}

void OwserverCodecTest::paths() {
    QFETCH(QByteArray, path);
    QFETCH(bool, valid);
    QFETCH(int, place);
    QFETCH(bool, uncached);
    QFETCH(QByteArray, property);
    QFETCH(QByteArray, prefix);
    const std::optional<BusPath> parsed = parsePath(path);
    QCOMPARE(parsed.has_value(), valid);
    // Refused rows stop here; they have no fields to compare.
    if (!parsed)
        return;
    QCOMPARE(int(parsed->place), place);
    QCOMPARE(parsed->uncached, uncached);
    QCOMPARE(parsed->property, property);
    QCOMPARE(parsed->prefix, prefix);
    // Only device and property places carry a device code. The "2801000000000029" row shows that
    // the fic spelling resolves to the same kCode.
    if (parsed->place == BusPath::Place::Device || parsed->place == BusPath::Place::Property)
        QCOMPARE(parsed->code, kCode);
}

// Runs the tests with a QCoreApplication and no GUI. The moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(OwserverCodecTest)
#include "tst_owserver_codec.moc"
