// quentaris-sim: the simulated bus interface on a pseudo-terminal, for end-to-end tests, the
// demo and benchmarks.

#include "PtyServer.h"

#include "sim/BusInterface.h"
#include "sim/Ds2480b.h"
#include "sim/SlaveList.h"
#include "sim/TemperatureDrift.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace quentaris::sim;

int main(int argc, char* argv[]) {
    // Blocked before any thread starts, so that they arrive only through the descriptor.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quentaris-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUENTARIS_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves a simulated 1-Wire bus interface on a pseudo-terminal until SIGINT or SIGTERM. "
        "Each program that opens the pseudo-terminal finds the device just powered up."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption link(
        QStringLiteral("link"), QStringLiteral("Symlink to the pseudo-terminal (e.g. ports/COM1)."),
        QStringLiteral("path"));
    const QCommandLineOption slaves(
        QStringLiteral("slaves"),
        QStringLiteral("The slaves, comma-separated: FAMILY[:SERIAL][@VALUE] or "
                       "ROMID[@VALUE], the value a temperature or a DS2423's counter A; "
                       "DS28EA00s (42) lie along the cable in the list's order "
                       "(default: %1).")
            .arg(QLatin1String(kDemoSlaves)),
        QStringLiteral("list"));
    const QCommandLineOption adapter(
        QStringLiteral("adapter"),
        QStringLiteral("The device: quentaris (the bus interface, frames at 4800 baud; the "
                       "default) or ds2480b (the DS2480B serial 1-Wire line driver, 9600 baud "
                       "after a reset, faster when its rate command says so)."),
        QStringLiteral("kind"), QStringLiteral("quentaris"));
    const QCommandLineOption pace(
        QStringLiteral("pace"),
        QStringLiteral("Answer after the real wire time: 4800-baud frames, or for the DS2480B "
                       "its bytes at the rate it runs at and its 1-Wire resets, slots and "
                       "pulses."));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Never answer."));
    const QCommandLineOption shorted(QStringLiteral("shorted"),
                                     QStringLiteral("The bus line is shorted to ground."));
    const QCommandLineOption noPresence(QStringLiteral("no-presence"),
                                        QStringLiteral("No slave answers the reset."));
    const QCommandLineOption late(QStringLiteral("late"),
                                  QStringLiteral("Answer 1.5 s late, after the host's time-out."));
    const QCommandLineOption extraByte(QStringLiteral("extra-byte"),
                                       QStringLiteral("Send one extra byte after every answer."));
    const QCommandLineOption vanishAfter(
        QStringLiteral("vanish-after"),
        QStringLiteral("Vanish after answering this many transactions, as when unplugged: the "
                       "pseudo-terminal closes and the link goes away."),
        QStringLiteral("transactions"));
    const QCommandLineOption backAfter(
        QStringLiteral("back-after-ms"),
        QStringLiteral("Come back this long after vanishing, on a new pseudo-terminal at the "
                       "same link."),
        QStringLiteral("milliseconds"));
    const QCommandLineOption drift(
        QStringLiteral("drift"),
        QStringLiteral("Let the temperatures wander slowly around their values (for demos)."));
    const QCommandLineOption everyFamily(
        QStringLiteral("every-family"),
        QStringLiteral("Add one slave of each family beyond the thermometers to the bus: %1.")
            .arg(QLatin1String(kEveryOtherFamily)));
    const QCommandLineOption damageRom(
        QStringLiteral("damage-rom"),
        QStringLiteral("The slave with this ROM id (16 hex digits, CRC first, as in --slaves) "
                       "presents its code with a wrong check byte and answers MATCH ROM to that "
                       "damaged code. Repeatable."),
        QStringLiteral("id"));
    const QCommandLineOption damageScratchpad(
        QStringLiteral("damage-scratchpad"),
        QStringLiteral("The next N scratchpad reads of this sensor, every one without :N, come "
                       "with a wrong check byte; of a DS2438 its page reads, of a DS2423 its "
                       "pages, of a DS2413 its status bytes, of a DS2408 its register reads. "
                       "Repeatable."),
        QStringLiteral("id[:N]"));
    const QCommandLineOption powerOn(
        QStringLiteral("power-on"),
        QStringLiteral("This sensor never converts: its scratchpad stays at the power-on 85 "
                       "degC. Repeatable."),
        QStringLiteral("id"));
    const QCommandLineOption parasite(
        QStringLiteral("parasite"),
        QStringLiteral("This sensor runs on parasite power: it answers 0 to READ POWER SUPPLY. "
                       "Repeatable."),
        QStringLiteral("id"));
    const QCommandLineOption clone(
        QStringLiteral("clone"),
        QStringLiteral("This sensor is a clone that takes a written resolution without a word "
                       "but keeps converting, and reading its configuration back, at 12 bits. "
                       "Repeatable."),
        QStringLiteral("id"));
    const QCommandLineOption undefinedBitsSet(
        QStringLiteral("undefined-bits-set"),
        QStringLiteral("This DS18B20 or DS1822 leaves the register bits below its resolution "
                       "(undefined at 9 to 11 bits) set instead of zeroing them. Repeatable."),
        QStringLiteral("id"));
    const QCommandLineOption leaving(
        QStringLiteral("leave-at-reset"),
        QStringLiteral("The slave with this ROM id leaves the bus as the line's Nth 1-Wire reset "
                       "(1 the first) begins, as when pulled out during a search. Repeatable."),
        QStringLiteral("id:N"));
    parser.addOptions({link,      adapter,   slaves,           pace,
                       silent,    shorted,   noPresence,       late,
                       extraByte, drift,     everyFamily,      vanishAfter,
                       backAfter, damageRom, damageScratchpad, powerOn,
                       parasite,  clone,     undefinedBitsSet, leaving});
    parser.process(app);

    QTextStream err(stderr);
    std::optional<PtyServer::Vanishing> vanishing;
    if (parser.isSet(vanishAfter)) {
        bool ok = false;
        vanishing = PtyServer::Vanishing{parser.value(vanishAfter).toInt(&ok), {}};
        if (!ok || vanishing->afterTransactions < 0) {
            err << "quentaris-sim: --vanish-after takes a number of transactions" << Qt::endl;
            return 2;
        }
        if (parser.isSet(backAfter)) {
            const int milliseconds = parser.value(backAfter).toInt(&ok);
            if (!ok || milliseconds < 0) {
                err << "quentaris-sim: --back-after-ms takes milliseconds" << Qt::endl;
                return 2;
            }
            vanishing->backAfter = std::chrono::milliseconds(milliseconds);
        }
    }
    std::unique_ptr<SerialDevice> device;
    if (parser.value(adapter) == QLatin1String("quentaris")) {
        device = std::make_unique<BusInterface>();
    } else if (parser.value(adapter) == QLatin1String("ds2480b")) {
        device = std::make_unique<Ds2480b>();
    } else {
        err << "quentaris-sim: --adapter takes quentaris or ds2480b" << Qt::endl;
        return 2;
    }
    QString slaveList = parser.isSet(slaves) ? parser.value(slaves) : QLatin1String(kDemoSlaves);
    if (parser.isSet(everyFamily))
        slaveList += QLatin1Char(',') + QLatin1String(kEveryOtherFamily);
    if (const QString problem = addSlaves(device->bus(), slaveList); !problem.isEmpty()) {
        err << "quentaris-sim: " << problem << Qt::endl;
        return 2;
    }
    const struct {
        const QCommandLineOption& option;
        QString (*apply)(OneWireBus&, const QString&);
    } slaveFaults[] = {
        {damageRom, damageRomCrc},    {damageScratchpad, damageScratchpadCrc},
        {powerOn, stickAtPowerOn},    {parasite, makeParasitePowered},
        {clone, makeResolutionClone}, {undefinedBitsSet, leaveUndefinedBitsSet},
        {leaving, leaveAtReset},
    };
    for (const auto& [option, apply] : slaveFaults) {
        for (const QString& value : parser.values(option)) {
            if (const QString problem = apply(device->bus(), value); !problem.isEmpty()) {
                err << "quentaris-sim: --" << option.names().constFirst() << ": " << problem
                    << Qt::endl;
                return 2;
            }
        }
    }
    device->setFault(DeviceFault::Silent, parser.isSet(silent));
    device->setFault(DeviceFault::Shorted, parser.isSet(shorted));
    device->setFault(DeviceFault::NoPresence, parser.isSet(noPresence));
    device->setFault(DeviceFault::ExtraByte, parser.isSet(extraByte));

    PtyServer::Timing timing;
    timing.pace = parser.isSet(pace);
    if (parser.isSet(late))
        timing.lateBy = std::chrono::milliseconds(1500);

    TemperatureDrift wander(device->bus());
    QElapsedTimer sinceStart;
    sinceStart.start();
    QTimer driftTimer;
    QObject::connect(&driftTimer, &QTimer::timeout, &app,
                     [&] { wander.apply(std::chrono::milliseconds(sinceStart.elapsed())); });
    if (parser.isSet(drift))
        driftTimer.start(std::chrono::seconds(1));

    const int signalFd = signalfd(-1, &endSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd < 0) {
        err << "quentaris-sim: cannot watch signals" << Qt::endl;
        return 1;
    }
    QSocketNotifier signalNotifier(signalFd, QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app,
                     [] { QCoreApplication::quit(); });

    int status = 0;
    {
        PtyServer server(*device, timing, vanishing);
        QTextStream out(stdout);
        QObject::connect(&server, &PtyServer::vanished, &app,
                         [&out] { out << "quentaris-sim: vanished" << Qt::endl; });
        QObject::connect(&server, &PtyServer::cameBack, &app, [&](const QString& problem) {
            if (!problem.isEmpty()) {
                err << "quentaris-sim: " << problem << Qt::endl;
                QCoreApplication::exit(1);
                return;
            }
            out << "quentaris-sim: back, serving " << server.slaveName() << Qt::endl;
        });
        if (const QString problem = server.start(parser.value(link)); !problem.isEmpty()) {
            err << "quentaris-sim: " << problem << Qt::endl;
            status = 1;
        } else {
            out << "quentaris-sim: serving " << server.slaveName();
            if (parser.isSet(link))
                out << " at " << parser.value(link);
            out << Qt::endl;
            status = QCoreApplication::exec();
        }
    }
    ::close(signalFd);
    return status;
}
