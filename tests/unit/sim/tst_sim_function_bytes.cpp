#include "sim/FunctionBytes.h"

#include <QTest>

using quentaris::sim::FunctionBytes;

// The function layer's bytes slot by slot: what a slave takes from the master's written slots
// and what it drives in the read slots.
class TestSimFunctionBytes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void takesBytesLeastSignificantBitFirst();
    void sendsTheQueueThenTheFill_data();
    void sendsTheQueueThenTheFill();
    void isDueOnlyAtAByteStartWithNothingQueued();
};

namespace {

// What the slave drives over `count` whole bytes; every byte must end on its eighth slot.
void readOut(FunctionBytes& bytes, int count, QByteArray& read) {
    for (int at = 0; at < count; ++at) {
        quint8 byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (bytes.level())
                byte |= static_cast<quint8>(1u << bit);
            QCOMPARE(bytes.slotRead(), bit == 7);
        }
        read += static_cast<char>(byte);
    }
}

} // namespace

void TestSimFunctionBytes::takesBytesLeastSignificantBitFirst() {
    FunctionBytes bytes;
    QList<quint8> taken;
    for (const quint8 written : {quint8(0xA6), quint8(0x01), quint8(0x80)}) {
        for (int bit = 0; bit < 8; ++bit) {
            const std::optional<quint8> byte = bytes.take(((written >> bit) & 1) != 0);
            QCOMPARE(byte.has_value(), bit == 7);
            if (byte)
                taken.append(*byte);
        }
    }
    QCOMPARE(taken, (QList<quint8>{0xA6, 0x01, 0x80}));
}

void TestSimFunctionBytes::sendsTheQueueThenTheFill_data() {
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<QByteArray>("expected");
    // Past the end of its data a slave lets go of the line; one that repeats an answer does so.
    QTest::newRow("data, then 1s") << false << QByteArray("\x3A\x01\xFF\xFF", 4);
    QTest::newRow("an answer until the reset") << true << QByteArray("\xAA\xAA\xAA\xAA", 4);
}

void TestSimFunctionBytes::sendsTheQueueThenTheFill() {
    QFETCH(bool, repeating);
    QFETCH(QByteArray, expected);
    FunctionBytes bytes;
    // A new send drops what an earlier one left unsent.
    bytes.send(QByteArrayView("\x55\x66", 2));
    if (repeating) {
        bytes.sendRepeating(0xAA);
    } else {
        bytes.send(0x3A);
        bytes.append(0x01);
    }
    QByteArray read;
    readOut(bytes, 4, read);
    QCOMPARE(read, expected);
    QCOMPARE(bytes.bytesSent(), 4);
}

void TestSimFunctionBytes::isDueOnlyAtAByteStartWithNothingQueued() {
    FunctionBytes bytes;
    QVERIFY(bytes.due());
    bytes.append(0x0F);
    QVERIFY(!bytes.due());
    QVERIFY(bytes.level());
    QVERIFY(!bytes.slotRead());
    // Mid-byte nothing is due: a sample is taken at a byte's first slot only.
    QVERIFY(!bytes.due());
    for (int bit = 1; bit < 7; ++bit)
        QVERIFY(!bytes.slotRead());
    QVERIFY(bytes.slotRead());
    QVERIFY(bytes.due());
    QCOMPARE(bytes.bytesSent(), 1);
    bytes.clear();
    QVERIFY(bytes.due());
    QCOMPARE(bytes.bytesSent(), 0);
}

QTEST_GUILESS_MAIN(TestSimFunctionBytes)
#include "tst_sim_function_bytes.moc"
