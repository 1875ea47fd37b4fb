#include "PermissionsEnforced.h"
#include "link/CommandLink.h"
#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "sim/PseudoTerminal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quentaris;

namespace {

// The bus interface played on the master side of a pseudo-terminal: it takes each three-byte
// frame and answers one byte, or stays silent. Runs on the test's thread through a notifier, so
// it answers while the link's wait runs its event loop.
class PtyPeer {
public:
    PtyPeer() = default;
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;
    ~PtyPeer() { hangUp(); }

    // Empty on success, else what failed.
    QString start() {
        if (const QString failure = pty_.open(O_NONBLOCK); !failure.isEmpty())
            return failure;
        notifier_ = std::make_unique<QSocketNotifier>(pty_.masterFd(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { takeBytes(); });
        return {};
    }

    QString slavePath() const { return pty_.slavePath(); }
    // nullopt: stay silent.
    void answerWith(std::optional<quint8> answer) { answer_ = answer; }
    bool send(const QByteArray& bytes) {
        return ::write(pty_.masterFd(), bytes.constData(), bytes.size()) == bytes.size();
    }
    // Bytes sent to the port that no reader has taken from the driver yet.
    int bytesInDriver() const {
        int count = 0;
        return ::ioctl(pty_.slaveFd(), FIONREAD, &count) == 0 ? count : -1;
    }
    // Up to `count` bytes that reach the master within the patience, read without running
    // events.
    QByteArray readWithoutEvents(qsizetype count, int patienceMs = 10000) {
        QByteArray bytes;
        pollfd readable{pty_.masterFd(), POLLIN, 0};
        while (bytes.size() < count && ::poll(&readable, 1, patienceMs) > 0) {
            char byte = 0;
            if (::read(pty_.masterFd(), &byte, 1) == 1)
                bytes.append(byte);
        }
        return bytes;
    }
    // The device disappears, as when an adapter is unplugged.
    void hangUp() {
        notifier_.reset();
        pty_.close();
    }

    // Everything the port sent.
    QByteArray received;

private:
    void takeBytes() {
        char buffer[64];
        const ssize_t count = ::read(pty_.masterFd(), buffer, sizeof buffer);
        if (count <= 0)
            return;
        received.append(buffer, count);
        pending_ += count;
        for (; pending_ >= 3; pending_ -= 3) {
            if (answer_)
                send(QByteArray(1, static_cast<char>(*answer_)));
        }
    }

    sim::PseudoTerminal pty_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::optional<quint8> answer_;
    qsizetype pending_ = 0;
};

// Time that stands still while the link waits, so that only an answer can end a wait and no
// time-out can pass for one. After a patience of real time it jumps past every time-out and
// tells that it gave up.
class StillClock final : public Clock {
public:
    Duration now() const override { return now_; }
    void waitUntil(Duration) override {
        const Duration patienceEnd = steady_.now() + kPatience;
        steady_.waitUntil(patienceEnd);
        if (steady_.now() >= patienceEnd) {
            gaveUp = true;
            now_ += std::chrono::hours(1);
        }
    }
    void wake() override { steady_.wake(); }

    bool gaveUp = false;

private:
    static constexpr std::chrono::seconds kPatience{30};
    SteadyClock steady_;
    Duration now_{};
};

QByteArray frame(quint8 command, quint8 parameter) {
    const char bytes[] = {'*', static_cast<char>(command), static_cast<char>(parameter)};
    return QByteArray(bytes, 3);
}

constexpr int kPeerNumber = 3;

} // namespace

class TestQtSerialPort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void closedPortReadsState_data();
    void closedPortReadsState();
    void setPortNumber_data();
    void setPortNumber();
    void devicePath_data();
    void devicePath();
    void platformDevices_data();
    void platformDevices();

    void transaction_data();
    void transaction();
    void flushHandsWrittenBytesToDriver();
    void silentPeerTimesOutAfterOneSecond();
    void drainsBytesWaitingBeforeFrame_data();
    void drainsBytesWaitingBeforeFrame();
    void openFailure_data();
    void openFailure();
    void openPortLocksItsDevice();
    void reopensAfterDeviceVanished();
    void keepsItsDeviceWhileTheLinkIsAway();
    void closedOrRenumberedPortOpensWhatTheNumberNames_data();
    void closedOrRenumberedPortOpensWhatTheNumberNames();

private:
    bool linkPort(int number, const QString& target) {
        const QString link = folder_->filePath(QStringLiteral("ports/COM%1").arg(number));
        QFile::remove(link);
        return QFile::link(target, link);
    }
    PortMap testPortMap() const { return PortMap(folder_->path(), {}); }
    // The peer hangs up and its link goes, as a USB adapter's udev link does on unplugging.
    void unplugPeer() {
        peer_->hangUp();
        QVERIFY(QFile::remove(folder_->filePath(QStringLiteral("ports/COM%1").arg(kPeerNumber))));
    }

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<PtyPeer> peer_;
    std::unique_ptr<QtSerialPort> port_;
    SteadyClock clock_;
    std::unique_ptr<CommandLink> link_;
};

void TestQtSerialPort::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("ports")));
    peer_ = std::make_unique<PtyPeer>();
    const QString failure = peer_->start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    peer_->answerWith(quint8{'V'});
    QVERIFY(linkPort(kPeerNumber, peer_->slavePath()));
    port_ = std::make_unique<QtSerialPort>(testPortMap());
    link_ = std::make_unique<CommandLink>(*port_, clock_);
}

void TestQtSerialPort::cleanup() {
    link_.reset();
    port_.reset();
    peer_.reset();
    folder_.reset();
}

void TestQtSerialPort::closedPortReadsState_data() {
    QTest::addColumn<bool>("usedBefore");
    QTest::newRow("never opened") << false;
    QTest::newRow("closed with bytes waiting") << true;
}

void TestQtSerialPort::closedPortReadsState() {
    QFETCH(bool, usedBefore);
    if (usedBefore) {
        QVERIFY(port_->setPortNumber(kPeerNumber));
        QVERIFY(port_->open());
        QVERIFY(peer_->send("\x01\x02"));
        QTRY_COMPARE(port_->bytesWaiting(), qint64{2});
        port_->close();
    }
    QVERIFY(!port_->isOpen());
    QCOMPARE(port_->portNumber(), usedBefore ? kPeerNumber : 1);
    QCOMPARE(port_->settings(), QStringLiteral("4800,n,8,1"));
    QCOMPARE(port_->bytesWaiting(), qint64{0});
    QVERIFY(!port_->read());
    QVERIFY(!port_->write("x"));
    QVERIFY(!port_->flush());
}

void TestQtSerialPort::setPortNumber_data() {
    QTest::addColumn<bool>("openFirst");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("closed: any number from 1 up") << false << 200 << true;
    QTest::newRow("zero rejected") << false << 0 << false;
    QTest::newRow("negative rejected") << false << -3 << false;
    QTest::newRow("open: rejected") << true << 4 << false;
}

void TestQtSerialPort::setPortNumber() {
    QFETCH(bool, openFirst);
    QFETCH(int, number);
    QFETCH(bool, accepted);

    QVERIFY(port_->setPortNumber(kPeerNumber));
    if (openFirst)
        QVERIFY(port_->open());
    QCOMPARE(port_->setPortNumber(number), accepted);
    QCOMPARE(port_->portNumber(), accepted ? number : kPeerNumber);
    QCOMPARE(port_->isOpen(), openFirst);
}

void TestQtSerialPort::devicePath_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");    // "peer": the pty; "link": the link's own path
    QTest::addColumn<QString>("fixedDevice"); // empty: the folder's links and the table

    QTest::newRow("link resolved to its device, over the table") << kPeerNumber << "peer"
                                                                 << "";
    QTest::newRow("dangling link still wins over the table") << 5 << "link"
                                                             << "";
    QTest::newRow("no link: the table") << 6 << "/dev/null"
                                        << "";
    QTest::newRow("neither: no device") << 7 << ""
                                        << "";
    QTest::newRow("fixed device over a link") << kPeerNumber << "/dev/zero"
                                              << "/dev/zero";
    QTest::newRow("fixed device where nothing else is") << 7 << "/dev/zero"
                                                        << "/dev/zero";
}

void TestQtSerialPort::devicePath() {
    QFETCH(int, number);
    QFETCH(QString, expected);
    QFETCH(QString, fixedDevice);

    QVERIFY(linkPort(5, folder_->filePath(QStringLiteral("missing"))));
    const PortMap folderMap(folder_->path(), {{kPeerNumber, QStringLiteral("/dev/null")},
                                              {5, QStringLiteral("/dev/null")},
                                              {6, QStringLiteral("/dev/null")}});
    const PortMap map = fixedDevice.isEmpty() ? folderMap : PortMap::fixedDevice(fixedDevice);
    if (expected == QLatin1String("peer"))
        expected = peer_->slavePath();
    else if (expected == QLatin1String("link"))
        expected = QDir(folder_->path()).absoluteFilePath(QStringLiteral("ports/COM5"));

    const std::optional<QString> path = map.devicePath(number);
    QCOMPARE(path.value_or(QString()), expected);
}

void TestQtSerialPort::platformDevices_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("device");

    QTest::newRow("COM1 first serial") << 1 << "/dev/ttyS0";
    QTest::newRow("COM4 last serial") << 4 << "/dev/ttyS3";
    QTest::newRow("COM5 first USB") << 5 << "/dev/ttyUSB0";
    QTest::newRow("COM12 last USB") << 12 << "/dev/ttyUSB7";
    QTest::newRow("COM13 first ACM") << 13 << "/dev/ttyACM0";
    QTest::newRow("COM16 last ACM") << 16 << "/dev/ttyACM3";
    QTest::newRow("COM17 names nothing") << 17 << "";
}

void TestQtSerialPort::platformDevices() {
#ifndef Q_OS_LINUX
    QSKIP("The device table checked here is the Linux one.");
#endif
    QFETCH(int, number);
    QFETCH(QString, device);
    const PortMap map(folder_->path());
    QCOMPARE(map.devicePath(number).value_or(QString()), device);
}

void TestQtSerialPort::transaction_data() {
    QTest::addColumn<quint8>("command");
    QTest::addColumn<quint8>("parameter");
    QTest::addColumn<quint8>("answer");

    QTest::newRow("echo") << quint8{'V'} << quint8{0} << quint8{'V'};
    QTest::newRow("answer 0 ends the wait as any byte does")
        << quint8{'P'} << quint8{0} << quint8{0};
    QTest::newRow("high bytes pass unchanged") << quint8{'W'} << quint8{0xFF} << quint8{0x80};
    QTest::newRow("byte 0x0D is no line end") << quint8{'W'} << quint8{0x0D} << quint8{0x0A};
}

void TestQtSerialPort::transaction() {
    QFETCH(quint8, command);
    QFETCH(quint8, parameter);
    QFETCH(quint8, answer);
    peer_->answerWith(answer);
    QVERIFY(port_->setPortNumber(kPeerNumber));
    // On a clock that stands still only the peer's answer can end the wait.
    StillClock still;
    CommandLink link(*port_, still);

    const LinkAnswer result = link.SEND_COMMAND(command, parameter);

    QVERIFY2(!still.gaveUp, "the peer's answer never came");
    QVERIFY(result.ok());
    QCOMPARE(result.byte(), answer);
    QVERIFY(port_->isOpen());
    QCOMPARE(peer_->received, frame(command, parameter));
}

void TestQtSerialPort::flushHandsWrittenBytesToDriver() {
    QVERIFY(port_->setPortNumber(kPeerNumber));
    QVERIFY(port_->open());
    const QByteArray bytes = frame('W', 0xA5);

    for (const char byte : bytes)
        QVERIFY(port_->write(QByteArray(1, byte)));
    QCOMPARE(peer_->readWithoutEvents(1, 50), QByteArray());
    QVERIFY(port_->flush());
    // The answer time-out starts now: the bytes must be on their way, not queued in the port.
    QCOMPARE(peer_->readWithoutEvents(bytes.size()), bytes);
}

// The CPU this wait costs is a figure of bench/cpu_waiting.
void TestQtSerialPort::silentPeerTimesOutAfterOneSecond() {
    peer_->answerWith(std::nullopt);
    QVERIFY(port_->setPortNumber(kPeerNumber));
    QVERIFY(port_->open());

    QElapsedTimer elapsed;
    elapsed.start();
    const LinkAnswer result = link_->SEND_COMMAND('T', 0);

    QCOMPARE(result.error(), LinkError::TimedOut);
    // Not before the second: a busy machine only makes the wait longer.
    QVERIFY2(elapsed.elapsed() >= 1000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(peer_->received, frame('T', 0));
}

void TestQtSerialPort::drainsBytesWaitingBeforeFrame_data() {
    QTest::addColumn<bool>("takenIn");
    QTest::newRow("noise taken in by the port") << true;
    // No event has run since the noise came: only the driver holds it.
    QTest::newRow("noise still in the driver") << false;
}

void TestQtSerialPort::drainsBytesWaitingBeforeFrame() {
    QFETCH(bool, takenIn);
    const QByteArray noise("\x55\xAA\x00", 3);
    QVERIFY(port_->setPortNumber(kPeerNumber));
    QVERIFY(port_->open());

    QVERIFY(peer_->send(noise));
    if (takenIn) {
        QTRY_VERIFY(port_->bytesWaiting() == noise.size() && peer_->bytesInDriver() == 0);
    } else {
        QElapsedTimer patience;
        patience.start();
        while (peer_->bytesInDriver() < noise.size() && patience.elapsed() < 5000)
            QThread::usleep(100);
    }
    QCOMPARE(port_->bytesWaiting(), qint64{noise.size()});

    const LinkAnswer result = link_->SEND_COMMAND('V', 0);
    QVERIFY(result.ok());
    QCOMPARE(result.byte(), quint8{'V'});
    QCOMPARE(peer_->received, frame('V', 0));
    QCOMPARE(port_->bytesWaiting(), qint64{0});
}

void TestQtSerialPort::openFailure_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QtSerialPort::OpenFailure>("failure");
    // What the user is told; {device} is the pseudo-terminal's path, {group} its group,
    // {folder} the program folder.
    QTest::addColumn<QString>("reason");

    QTest::newRow("number with no device")
        << 4 << "" << QtSerialPort::OpenFailure::NoDevice << "COM4 ist kein Gerät zugeordnet";
    QTest::newRow("link to a missing device")
        << 5 << "" << QtSerialPort::OpenFailure::Missing
        << "Gerät {folder}/missing nicht vorhanden ({folder}/ports/COM5 zeigt darauf)";
    QTest::newRow("device in use by a port")
        << kPeerNumber << "port" << QtSerialPort::OpenFailure::InUse
        << "{device} wird von einem anderen Programm benutzt";
    // A holder that takes the lock but writes no lock file, as a second process may when it
    // cannot write the lock folder.
    QTest::newRow("device locked without lock file")
        << kPeerNumber << "flock" << QtSerialPort::OpenFailure::InUse
        << "{device} wird von einem anderen Programm benutzt";
    // As a serial port for the dialout group: only the group's members may open it.
    QTest::newRow("device for a group the user is not in")
        << kPeerNumber << "group only" << QtSerialPort::OpenFailure::PermissionDenied
        << "Keine Berechtigung für {device}: das Gerät gehört der Gruppe {group}.\n"
           "Abhilfe: sudo usermod -aG {group} $USER, danach neu anmelden.";
    QTest::newRow("device nobody may open")
        << kPeerNumber << "no one" << QtSerialPort::OpenFailure::PermissionDenied
        << "Keine Berechtigung für {device}";
}

void TestQtSerialPort::openFailure() {
    QFETCH(int, number);
    QFETCH(QString, holder);
    QFETCH(QtSerialPort::OpenFailure, failure);
    QFETCH(QString, reason);
    QVERIFY(linkPort(5, folder_->filePath(QStringLiteral("missing"))));
    QtSerialPort holdingPort(testPortMap());
    if (holder == QLatin1String("port")) {
        QVERIFY(holdingPort.setPortNumber(number));
        QVERIFY(holdingPort.open());
    }
    const int lockHolder = holder == QLatin1String("flock")
                               ? ::open(QFile::encodeName(peer_->slavePath()).constData(),
                                        O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)
                               : -1;
    const auto closeLockHolder = qScopeGuard([lockHolder] {
        if (lockHolder >= 0)
            ::close(lockHolder);
    });
    if (holder == QLatin1String("flock"))
        QVERIFY(lockHolder >= 0 && ::flock(lockHolder, LOCK_EX | LOCK_NB) == 0);

    // The test's user owns the pseudo-terminal, so with the owner's bits off it may not open it,
    // whatever groups it is in; root's override is off meanwhile too.
    const QByteArray device = QFile::encodeName(peer_->slavePath());
    struct stat status {};
    QVERIFY(::stat(device.constData(), &status) == 0);
    const bool denied = holder == QLatin1String("group only") || holder == QLatin1String("no one");
    if (denied)
        QVERIFY(::chmod(device.constData(), holder == QLatin1String("no one") ? 0 : 0060) == 0);
    const auto restoreMode = qScopeGuard([&] { ::chmod(device.constData(), status.st_mode); });
    std::optional<testing::PermissionsEnforced> enforced;
    if (denied)
        enforced.emplace();
    QVERIFY(port_->setPortNumber(number));

    const LinkAnswer result = link_->SEND_COMMAND('V', 0);
    enforced.reset();

    QVERIFY(!result.ok());
    QCOMPARE(result.error(), LinkError::OpenFailed);
    QVERIFY(!port_->isOpen());
    QCOMPARE(port_->openFailure(), failure);
    const group* deviceGroup = ::getgrgid(status.st_gid);
    QVERIFY(deviceGroup);
    QCOMPARE(port_->openFailureText(),
             QString(reason)
                 .replace(QLatin1String("{device}"), peer_->slavePath())
                 .replace(QLatin1String("{group}"), QString::fromLocal8Bit(deviceGroup->gr_name))
                 .replace(QLatin1String("{folder}"), folder_->path()));
    QTest::qWait(20);
    QCOMPARE(peer_->received, QByteArray());
}

void TestQtSerialPort::openPortLocksItsDevice() {
    QVERIFY(port_->setPortNumber(kPeerNumber));
    QVERIFY(port_->open());
    QCOMPARE(port_->openFailure(), QtSerialPort::OpenFailure::None);
    const int other = ::open(QFile::encodeName(peer_->slavePath()).constData(),
                             O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(other >= 0);
    const auto closeOther = qScopeGuard([other] { ::close(other); });
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), -1);
    QCOMPARE(errno, EWOULDBLOCK);

    // Closing lets the next owner in.
    port_->close();
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
    QtSerialPort next(testPortMap());
    QVERIFY(next.setPortNumber(kPeerNumber));
    QVERIFY(!next.open());
    QCOMPARE(next.openFailure(), QtSerialPort::OpenFailure::InUse);
}

void TestQtSerialPort::reopensAfterDeviceVanished() {
    QVERIFY(port_->setPortNumber(kPeerNumber));
    QVERIFY(link_->SEND_COMMAND('V', 0).is('V'));

    peer_->hangUp();
    const LinkAnswer lost = link_->SEND_COMMAND('V', 0);
    QVERIFY(!lost.ok());
    QVERIFY(!port_->isOpen());

    // The adapter comes back under the same number.
    PtyPeer replugged;
    const QString failure = replugged.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    replugged.answerWith(quint8{'S'});
    QVERIFY(linkPort(kPeerNumber, replugged.slavePath()));
    QVERIFY(link_->SEND_COMMAND('S', 0).is('S'));
    QCOMPARE(replugged.received, frame('S', 0));
}

void TestQtSerialPort::keepsItsDeviceWhileTheLinkIsAway() {
    // The table's device for the number answers too: a port that fell through to it would go on
    // with another bus.
    PtyPeer tableDevice;
    const QString started = tableDevice.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    tableDevice.answerWith(quint8{'V'});
    QtSerialPort port(PortMap(folder_->path(), {{kPeerNumber, tableDevice.slavePath()}}));
    CommandLink link(port, clock_);
    QVERIFY(port.setPortNumber(kPeerNumber));
    QVERIFY(link.SEND_COMMAND('V', 0).is('V'));

    const QString portLink = folder_->filePath(QStringLiteral("ports/COM%1").arg(kPeerNumber));
    for (int round = 0; round < 3; ++round) {
        unplugPeer();
        for (int attempt = 0; attempt < 3; ++attempt)
            QVERIFY(!link.SEND_COMMAND('V', 0).ok());
        QVERIFY(!port.isOpen());
        QCOMPARE(port.openFailure(), QtSerialPort::OpenFailure::Missing);
        QCOMPARE(port.openFailureText(), QStringLiteral("Gerät %1 nicht vorhanden").arg(portLink));

        // Back on a new pseudo-terminal under the same link.
        peer_ = std::make_unique<PtyPeer>();
        const QString failure = peer_->start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        peer_->answerWith(quint8{'S'});
        QVERIFY(linkPort(kPeerNumber, peer_->slavePath()));
        QVERIFY(link.SEND_COMMAND('S', 0).is('S'));
        QCOMPARE(peer_->received, frame('S', 0));
    }
    QCOMPARE(tableDevice.received, QByteArray());
}

void TestQtSerialPort::closedOrRenumberedPortOpensWhatTheNumberNames_data() {
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("chosen");
    QTest::newRow("closed and opened again") << true << kPeerNumber;
    QTest::newRow("given another number") << false << kPeerNumber + 1;
    QTest::newRow("closed, another number (the port menu)") << true << kPeerNumber + 1;
}

void TestQtSerialPort::closedOrRenumberedPortOpensWhatTheNumberNames() {
    QFETCH(bool, closed);
    QFETCH(int, chosen);
    PtyPeer tableDevice;
    const QString started = tableDevice.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    tableDevice.answerWith(quint8{'T'});
    QtSerialPort port(PortMap(folder_->path(), {{chosen, tableDevice.slavePath()}}));
    CommandLink link(port, clock_);
    QVERIFY(port.setPortNumber(kPeerNumber));
    QVERIFY(link.SEND_COMMAND('V', 0).is('V'));
    unplugPeer();
    QVERIFY(!link.SEND_COMMAND('V', 0).ok());

    // A port closed on purpose or given another number opens wherever the number leads.
    if (closed)
        link.closePort();
    if (chosen != kPeerNumber)
        QVERIFY(link.setPortNumber(chosen));
    QVERIFY(link.SEND_COMMAND('T', 0).is('T'));
    QCOMPARE(tableDevice.received, frame('T', 0));
}

QTEST_GUILESS_MAIN(TestQtSerialPort)
#include "tst_qt_serial_port.moc"
