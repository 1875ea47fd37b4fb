#include "sim/RomCode.h"
#include "sim/Slave.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace quentaris::sim;

namespace {

// How long to wait for what must come: long enough for a loaded machine, and only spent when it
// does not come. A wait for silence has its own short window.
constexpr int kPatienceMs = 30000;

// quentaris-sim as a child process, reached through its link with plain termios.
class RunningSimulator {
public:
    RunningSimulator() : link_(dir_.filePath(QStringLiteral("COM1"))) {}
    // Starts nothing without its temporary folder, so that the test fails at its first wait.
    void start(const QStringList& options) {
        if (!dir_.isValid())
            return;
        process_.start(QStringLiteral(QUENTARIS_SIM_EXECUTABLE),
                       QStringList{QStringLiteral("--link"), link_} + options);
    }
    ~RunningSimulator() {
        closeLink();
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    QString link() const { return link_; }
    QProcess& process() { return process_; }
    QString temporaryPath(const QString& name) const { return dir_.filePath(name); }

    // The next line the simulator printed, also one that came with an earlier read.
    QString readyLine() {
        if (!process_.canReadLine() && !process_.waitForReadyRead(kPatienceMs))
            return {};
        return QString::fromLocal8Bit(process_.readLine()).trimmed();
    }

    bool openLink() {
        fd_ = ::open(QFile::encodeName(link_).constData(), O_RDWR | O_NOCTTY);
        if (fd_ < 0)
            return false;
        termios raw{};
        tcgetattr(fd_, &raw);
        cfmakeraw(&raw);
        return tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    void closeLink() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    // Sends a frame and collects what comes back until `expected` bytes are in or `waitMs` ran
    // out.
    QByteArray exchange(char command, quint8 parameter, qsizetype expected = 1,
                        int waitMs = kPatienceMs) {
        const char frame[] = {'*', command, static_cast<char>(parameter)};
        return send(QByteArray(frame, sizeof frame), expected, waitMs);
    }
    // Sends raw bytes and collects as exchange() does.
    QByteArray send(const QByteArray& sent, qsizetype expected, int waitMs = kPatienceMs) {
        if (::write(fd_, sent.constData(), sent.size()) != sent.size())
            return {};
        return collect(expected, waitMs);
    }
    // Whatever arrives within `waitMs` without a frame sent: nothing, from a device that is done.
    QByteArray arrivingWithin(int waitMs) {
        return collect(std::numeric_limits<int>::max(), waitMs);
    }

private:
    QByteArray collect(qsizetype expected, int waitMs) {
        QByteArray received;
        QElapsedTimer timer;
        timer.start();
        while (received.size() < expected && timer.elapsed() < waitMs) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(waitMs - timer.elapsed())) <= 0)
                continue;
            char buffer[16];
            const ssize_t count = ::read(fd_, buffer, sizeof buffer);
            if (count > 0)
                received.append(buffer, count);
        }
        return received;
    }

    QTemporaryDir dir_;
    QString link_;
    QProcess process_;
    int fd_ = -1;
};

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    for (const int value : values)
        result += static_cast<char>(value);
    return result;
}

} // namespace

class SimServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servesTheBusAndEndsCleanly();
    void replacesAStaleLink();
    void keepsServingWhileClientsComeAndGo();
    void paceTakesTheWireTime();
    void ds2480bStartsAfreshForEveryClient();
    void refusesAnUnknownAdapter();
    void faultSwitches_data();
    void faultSwitches();
    void lateAnswerMissesTheTimeout();
    void refusesUnreadableSlaves();
    void vanishesAfterTransactionsAndComesBack();
    void refusesAVanishingThatIsNoNumber();
    void slaveFaultOptionsReachTheWire();
    void refusesASlaveFaultThatNamesNoSlave_data();
    void refusesASlaveFaultThatNamesNoSlave();
};

void SimServerTest::servesTheBusAndEndsCleanly() {
    const RomCode code = romCode(0x28, 0x0000057466DC);
    RunningSimulator sim;
    sim.start({QStringLiteral("--slaves"), romIdText(code) + QStringLiteral("@25")});
    const QString line = sim.readyLine();
    QVERIFY2(line.startsWith(QStringLiteral("quentaris-sim: serving /dev/pts/")), qPrintable(line));
    QVERIFY(line.endsWith(QStringLiteral(" at ") + sim.link()));
    QVERIFY(sim.openLink());
    QCOMPARE(sim.exchange('V', 0), QByteArray("V"));
    QCOMPARE(sim.exchange('T', 0), bytes({1}));
    QCOMPARE(sim.exchange('P', 0), bytes({0}));
    QCOMPARE(sim.exchange('W', 0x33), bytes({0x33}));
    QByteArray rom;
    for (int i = 0; i < 8; ++i)
        rom += sim.exchange('R', 0);
    QCOMPARE(rom, bytes({0x28, 0xDC, 0x66, 0x74, 0x05, 0x00, 0x00, 0xB9}));

    sim.process().terminate();
    QVERIFY(sim.process().waitForFinished(kPatienceMs));
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    QVERIFY(!QFileInfo(sim.link()).isSymLink());
}

void SimServerTest::replacesAStaleLink() {
    RunningSimulator sim;
    QVERIFY(QFile::link(sim.temporaryPath(QStringLiteral("gone")), sim.link()));
    sim.start({});
    QVERIFY(!sim.readyLine().isEmpty());
    QVERIFY(sim.openLink());
    QCOMPARE(sim.exchange('V', 0), QByteArray("V"));
}

void SimServerTest::keepsServingWhileClientsComeAndGo() {
    RunningSimulator sim;
    sim.start({});
    QVERIFY(!sim.readyLine().isEmpty());
    for (int client = 0; client < 3; ++client) {
        QVERIFY(sim.openLink());
        QCOMPARE(sim.exchange('P', 0), bytes({0}));
        sim.closeLink();
    }
}

void SimServerTest::paceTakesTheWireTime() {
    RunningSimulator sim;
    sim.start({QStringLiteral("--pace")});
    QVERIFY(!sim.readyLine().isEmpty());
    QVERIFY(sim.openLink());
    constexpr int kTransactions = 24;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kTransactions; ++i)
        QCOMPARE(sim.exchange('V', 0), QByteArray("V"));
    // 8.33 ms of wire time each at 4800 baud.
    QVERIFY2(timer.elapsed() >= kTransactions * 40 / 4.8,
             qPrintable(QString::number(timer.elapsed())));
}

void SimServerTest::ds2480bStartsAfreshForEveryClient() {
    RunningSimulator sim;
    sim.start({QStringLiteral("--adapter"), QStringLiteral("ds2480b")});
    QVERIFY(!sim.readyLine().isEmpty());
    for (int client = 0; client < 2; ++client) {
        QVERIFY(sim.openLink());
        // The timing byte goes unanswered, the reset finds the demo slaves.
        QCOMPARE(sim.send(bytes({0xC1, 0xC1}), 2, 500), bytes({0xCD}));
        // Left in data mode, where C1h would be a data byte, for the next client to find.
        QCOMPARE(sim.send(bytes({0xE1}), 1, 200), QByteArray());
        sim.closeLink();
    }
}

void SimServerTest::refusesAnUnknownAdapter() {
    RunningSimulator sim;
    sim.start({QStringLiteral("--adapter"), QStringLiteral("ds2490")});
    QVERIFY(sim.process().waitForFinished(kPatienceMs));
    QCOMPARE(sim.process().exitCode(), 2);
}

void SimServerTest::faultSwitches_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<char>("command");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("silent: no answer at all") << QStringLiteral("--silent") << 'V' << QByteArray();
    QTest::newRow("shorted: line test fails") << QStringLiteral("--shorted") << 'T' << bytes({0});
    QTest::newRow("no presence: reset answers 1")
        << QStringLiteral("--no-presence") << 'P' << bytes({1});
    QTest::newRow("extra byte after the answer")
        << QStringLiteral("--extra-byte") << 'V' << bytes({'V', 0xE5});
}

void SimServerTest::faultSwitches() {
    QFETCH(QString, option);
    QFETCH(char, command);
    QFETCH(QByteArray, expected);
    RunningSimulator sim;
    sim.start({option});
    QVERIFY(!sim.readyLine().isEmpty());
    QVERIFY(sim.openLink());
    QCOMPARE(sim.exchange(command, 0, expected.size()), expected);
    QCOMPARE(sim.arrivingWithin(300), QByteArray());
}

void SimServerTest::lateAnswerMissesTheTimeout() {
    RunningSimulator sim;
    sim.start({QStringLiteral("--late")});
    QVERIFY(!sim.readyLine().isEmpty());
    QVERIFY(sim.openLink());
    // Nothing within the host's one-second time-out, then the answer after the next frame.
    QCOMPARE(sim.exchange('V', 0, 1, 1000), QByteArray());
    QCOMPARE(sim.exchange('T', 0), QByteArray("V"));
}

void SimServerTest::refusesUnreadableSlaves() {
    RunningSimulator sim;
    sim.start({QStringLiteral("--slaves"), QStringLiteral("28@warm")});
    QVERIFY(sim.process().waitForFinished(kPatienceMs));
    QCOMPARE(sim.process().exitCode(), 2);
    QVERIFY(!QFileInfo::exists(sim.link()));
}

void SimServerTest::vanishesAfterTransactionsAndComesBack() {
    constexpr int kBackAfterMs = 2000;
    RunningSimulator sim;
    sim.start({QStringLiteral("--vanish-after"), QStringLiteral("2"),
               QStringLiteral("--back-after-ms"), QString::number(kBackAfterMs)});
    QVERIFY(!sim.readyLine().isEmpty());
    QVERIFY(sim.openLink());
    QCOMPARE(sim.exchange('V', 0), QByteArray("V"));
    QCOMPARE(sim.exchange('T', 0), bytes({1}));
    // The third frame finds the device gone: no answer, and the link is removed.
    QElapsedTimer sinceThirdFrame;
    sinceThirdFrame.start();
    QCOMPARE(sim.exchange('P', 0, 1, 200), QByteArray());
    QCOMPARE(sim.readyLine(), QStringLiteral("quentaris-sim: vanished"));
    // A link seen now is the new one only when the device may already be back.
    const bool linked = QFileInfo(sim.link()).isSymLink();
    QVERIFY2(!linked || sinceThirdFrame.elapsed() >= kBackAfterMs, "the link outlived the device");
    sim.closeLink();

    const QString back = sim.readyLine();
    QVERIFY2(back.startsWith(QStringLiteral("quentaris-sim: back, serving /dev/pts/")),
             qPrintable(back));
    QVERIFY(sim.openLink());
    QCOMPARE(sim.exchange('P', 0), bytes({0}));
    // Once only: it stays.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(sim.exchange('V', 0), QByteArray("V"));
}

void SimServerTest::refusesAVanishingThatIsNoNumber() {
    RunningSimulator sim;
    sim.start({QStringLiteral("--vanish-after"), QStringLiteral("soon")});
    QVERIFY(sim.process().waitForFinished(kPatienceMs));
    QCOMPARE(sim.process().exitCode(), 2);
    QVERIFY(!QFileInfo::exists(sim.link()));
}

void SimServerTest::slaveFaultOptionsReachTheWire() {
    const RomCode b20 = romCode(0x28, 0x0000057466DC);
    const RomCode s20 = romCode(0x10, 0x00000802A85CA7);
    RunningSimulator sim;
    sim.start({QStringLiteral("--slaves"), romIdText(b20) + QStringLiteral(",10:000802A85CA7@25"),
               QStringLiteral("--damage-rom"), romIdText(b20), QStringLiteral("--power-on"),
               romIdText(b20), QStringLiteral("--power-on"), romIdText(s20),
               QStringLiteral("--damage-scratchpad"), romIdText(s20) + QStringLiteral(":1")});
    QVERIFY(!sim.readyLine().isEmpty());
    QVERIFY(sim.openLink());
    const auto writeBytes = [&](const QByteArray& bytes) {
        for (const char byte : bytes)
            QCOMPARE(sim.exchange('W', static_cast<quint8>(byte)), QByteArray(1, byte));
    };
    const auto readScratchpad = [&](const RomCode& code) {
        sim.exchange('P', 0);
        writeBytes(bytes({0x55}) + QByteArray(reinterpret_cast<const char*>(code.data()), 8));
        writeBytes(bytes({0xBE}));
        QByteArray pad;
        for (int i = 0; i < 9; ++i)
            pad += sim.exchange('R', 0);
        return pad;
    };
    QCOMPARE(sim.exchange('P', 0), bytes({0}));
    writeBytes(bytes({0xCC, 0x44}));

    RomCode damaged = b20;
    damaged[7] ^= Slave::kCheckByteDamage;
    QCOMPARE(readScratchpad(b20), QByteArray(9, '\xFF'));
    QCOMPARE(readScratchpad(damaged),
             bytes({0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x1C}));
    // One damaged read, then the power-on bytes with their right check byte.
    const QByteArray powerOn = bytes({0xAA, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x10, 0x87});
    const QByteArray first = readScratchpad(s20);
    QCOMPARE(first.left(8), powerOn.left(8));
    QVERIFY(first[8] != powerOn[8]);
    QCOMPARE(readScratchpad(s20), powerOn);
}

void SimServerTest::refusesASlaveFaultThatNamesNoSlave_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("item");
    const QString absent = romIdText(romCode(0x28, 9));
    QTest::newRow("damaged ROM") << QStringLiteral("--damage-rom") << absent;
    QTest::newRow("damaged scratchpad")
        << QStringLiteral("--damage-scratchpad") << absent + QStringLiteral(":2");
    QTest::newRow("power-on") << QStringLiteral("--power-on") << absent;
}

void SimServerTest::refusesASlaveFaultThatNamesNoSlave() {
    QFETCH(QString, option);
    QFETCH(QString, item);
    RunningSimulator sim;
    // The demo bus, whose first slave is 28 with serial 1.
    sim.start({option, romIdText(romCode(0x28, 1)), option, item});
    QVERIFY(sim.process().waitForFinished(5000));
    QCOMPARE(sim.process().exitCode(), 2);
    const QString error = QString::fromLocal8Bit(sim.process().readAllStandardError());
    QVERIFY2(error.startsWith(QStringLiteral("quentaris-sim: ") + option + QStringLiteral(": ")),
             qPrintable(error));
    QVERIFY2(error.contains(romIdText(romCode(0x28, 9))), qPrintable(error));
    QVERIFY(!QFileInfo::exists(sim.link()));
}

QTEST_GUILESS_MAIN(SimServerTest)
#include "tst_sim_server.moc"
