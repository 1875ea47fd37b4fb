/*
 * Checks that ON and OFF messages on a bus's command topics switch the outputs of a simulated
 * DS2413 and DS2408, and that the retained state topic follows. Each test builds a Bench, which
 * holds the simulated station, a local Mosquitto broker, an MqttPublisher and an MqttSwitching.
 * Bench::start connects the publisher, publishes a first reading of every watched device, and
 * clears the spy on the publisher's news. waitListening must succeed before a command is sent, or
 * the broker may drop it. The tests then send messages with sendMessage and check three things:
 * the simulated latches, the state read back with Bench::state, and the news lines. Several tests
 * hold the station's gate themselves to show how commands queue behind other bus work.
 */
#include "MosquittoBroker.h"
#include "SimStation.h"
#include "export/MqttPublisher.h"
#include "export/MqttSwitching.h"
#include "history/SwitchValues.h"
#include "sim/RomCode.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// Timeout for every wait on the broker or the bus, in milliseconds.
constexpr int kWaitMs = 15000;
const QString kBus = QStringLiteral("hall");

// The arguments fill %1, %2 and %3 in order, so commandTopic("X", "PIO.A") gives
// "quentaris/hall/X/PIO.A/set".
QString commandTopic(const QString& romId, const QString& quantity, const QString& bus = kBus) {
    return QStringLiteral("quentaris/%1/%2/%3/set").arg(bus, romId, quantity);
}

QJsonObject values(const QByteArray& state) {
    return QJsonDocument::fromJson(state).object().value("values").toObject();
}

// A DS2413 and a DS2408 on a simulated bus, a broker, and a publisher of the bus that takes
// commands for them, as `watch --writable --mqtt` has them.
struct Bench {
    SimStation sim;
    // The references point into the simulated bus. switchId and eightId repeat the same rom codes
    // and must stay in step with them.
    sim::Ds2413& ds2413 = sim.bus().addDs2413(sim::romCode(0x3A, 0x2413));
    sim::Ds2408& ds2408 = sim.bus().addDs2408(sim::romCode(0x29, 0x2408));
    const QString switchId = sim::romIdText(sim::romCode(0x3A, 0x2413));
    const QString eightId = sim::romIdText(sim::romCode(0x29, 0x2408));
    // Watched, but not on the bus.
    const QString missingId = sim::romIdText(sim::romCode(0x3A, 0x999));
    MosquittoBroker broker;
    // Members are destroyed in reverse order: news, then switching, then publisher. So switching,
    // which holds *publisher, never outlives it.
    std::unique_ptr<MqttPublisher> publisher;
    std::unique_ptr<MqttSwitching> switching;
    std::unique_ptr<QSignalSpy> news;

    // Starts the broker unless it runs, then the publisher, and publishes what a cycle would
    // read.
    bool start(bool writable = true, const QString& bus = kBus) {
        // A test may already have started the broker to place a retained message. In that case the
        // broker is reused, not started again.
        if (!broker.running() && !broker.start())
            return false;
        MqttSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = broker.port();
        settings.busName = bus;
        settings.writable = writable;
        publisher = std::make_unique<MqttPublisher>(settings);
        switching = std::make_unique<MqttSwitching>(sim.station, *publisher);
        news = std::make_unique<QSignalSpy>(publisher.get(), &MqttPublisher::news);
        // Forwards the switching's own news through the publisher's signal, so the single spy sees
        // lines from both.
        QObject::connect(switching.get(), &MqttSwitching::news, publisher.get(),
                         &MqttPublisher::news);
        QString error;
        // qWaitFor returns false on timeout, so a publisher that never connects makes start()
        // fail.
        if (!publisher->start(error) ||
            !QTest::qWaitFor([&] { return publisher->connected(); }, kWaitMs))
            return false;
        // readOutputs can only read a device on the bus, so the missing device's reading is built
        // by hand.
        Reading missing;
        missing.romId = missingId;
        missing.verdict = ReadingOutcome::Checked;
        missing.values = switchValues(missingId, {{false, true}, {false, true}});
        // Gives each of the three devices a retained state. Clearing news afterwards leaves only
        // lines caused by the test itself.
        publisher->publishReadings({readingOf(switchId), readingOf(eightId), missing}, nullptr);
        news->clear();
        return true;
    }

    // A reading of the switch as a cycle makes it.
    Reading readingOf(const QString& romId) {
        Reading reading;
        reading.romId = romId;
        reading.verdict = ReadingOutcome::Checked;
        // Dereferences the result unchecked, so it is only called for ids of devices on the bus.
        reading.values = switchValues(romId, *readOutputs(sim.station, romId));
        return reading;
    }

    // Sends a payload that is no command until the publisher tells it ignored it: from then on
    // the broker delivers the commands of that topic to it.
    bool waitListening(const QString& topic) {
        // Up to 20 probes, each waited on for 500 ms. "probe" is neither ON nor OFF, so once
        // delivered it comes back as a news line with the payload in quotes. Clearing news then
        // removes those ignore lines from later checks.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!sendMessage(broker.port(), topic, "probe"))
                return false;
            if (QTest::qWaitFor([&] { return toldTimes("\"probe\"") > 0; }, 500)) {
                news->clear();
                return true;
            }
        }
        return false;
    }

    // Counts the news lines whose text, the signal's first argument, contains part.
    qsizetype toldTimes(const QString& part) const {
        qsizetype times = 0;
        for (const QList<QVariant>& line : *news)
            times += line.at(0).toString().contains(part) ? 1 : 0;
        return times;
    }
    QStringList told() const {
        QStringList lines;
        for (const QList<QVariant>& line : *news)
            lines.append(line.at(0).toString());
        return lines;
    }

    // Reads the retained state of a device on kBus. Returns an empty array when nothing is
    // retained.
    QByteArray state(const QString& romId) const {
        const QList<MqttMessage> messages = retainedMessages(
            broker.port(), QStringLiteral("quentaris/%1/%2/state").arg(kBus, romId));
        return messages.isEmpty() ? QByteArray() : messages.constFirst().payload;
    }
};

} // namespace

class TestMqttSwitching : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aCommandSwitchesTheOutputAndItsStateFollows_data();
    void aCommandSwitchesTheOutputAndItsStateFollows();
    void messagesThatAreNoCommandSwitchNothing_data();
    void messagesThatAreNoCommandSwitchNothing();
    void aCommandForAMissingDevicePublishesTheStateAgain();
    void aCommandWhileTheBusIsBusyWaitsItsTurn();
    void aFloodOfCommandsWaitsOncePerOutputAndTheLastWins();
    void aReadOnlyPublisherTakesNoCommand();
    void switchingGoesOnAfterASilentInterfaceAndABrokerRestart();
};

// onBefore outputs are switched before start(), so the first published state already shows them
// on.
void TestMqttSwitching::aCommandSwitchesTheOutputAndItsStateFollows_data() {
    QTest::addColumn<bool>("eight");          // the DS2408, else the DS2413
    QTest::addColumn<QList<int>>("onBefore"); // outputs switched on before
    QTest::addColumn<int>("channel");
    QTest::addColumn<QByteArray>("command");

    QTest::newRow("DS2413 A on") << false << QList<int>() << 0 << QByteArray("ON");
    QTest::newRow("DS2413 B off, A stays on")
        << false << QList<int>{0, 1} << 1 << QByteArray("OFF");
    QTest::newRow("DS2413 B on again") << false << QList<int>{1} << 1 << QByteArray("ON");
    QTest::newRow("DS2408 PIO 5 on") << true << QList<int>() << 5 << QByteArray("ON");
    QTest::newRow("DS2408 PIO 0 off, 7 stays on")
        << true << QList<int>{0, 7} << 0 << QByteArray("OFF");
}

void TestMqttSwitching::aCommandSwitchesTheOutputAndItsStateFollows() {
    QFETCH(bool, eight);
    QFETCH(QList<int>, onBefore);
    QFETCH(int, channel);
    QFETCH(QByteArray, command);

    Bench bench;
    const QString romId = eight ? bench.eightId : bench.switchId;
    for (const int on : onBefore) {
        // Switches directly on the station, without MQTT, before the publisher exists.
        QCOMPARE(switchOutput(bench.sim.station, romId, on, true).result, SwitchResult::Done);
    }
    QVERIFY(bench.start());
    const QStringList outputs = switchOutputQuantities(romId);
    const QString quantity = outputs.at(channel);
    QVERIFY(bench.waitListening(commandTopic(romId, quantity)));
    // Kept so the wait below notices when a new state has been published.
    const QByteArray before = bench.state(romId);

    QVERIFY(sendMessage(bench.broker.port(), commandTopic(romId, quantity), command));
    const bool on = command == "ON";
    const auto outputOn = [&](int each) {
        // On means a DS2408 latch bit of 0 or a DS2413 latch of false. For channel 5 of the DS2408
        // this is ((latches() >> 5) & 1) == 0.
        return eight ? ((bench.ds2408.latches() >> each) & 1) == 0 : !bench.ds2413.latch(each);
    };
    QTRY_COMPARE_WITH_TIMEOUT(outputOn(channel), on, kWaitMs);
    // The state read back is published at once, no cycle needed.
    QTRY_VERIFY_WITH_TIMEOUT(bench.state(romId) != before, kWaitMs);
    const QJsonObject shown = values(bench.state(romId));
    for (int each = 0; each < outputs.size(); ++each) {
        // The commanded channel must take the command, and every other output keeps its onBefore
        // state. In row "DS2413 B off, A stays on", channel 1 expects off and channel 0 expects
        // on.
        const bool expected = each == channel ? on : onBefore.contains(each);
        QCOMPARE(outputOn(each), expected);
        QCOMPARE(shown.value(outputs[each]).toDouble(), expected ? 1.0 : 0.0);
        // An output that conducts pulls its own pin low.
        QCOMPARE(shown.value(QString(outputs[each]).replace("PIO", "sensed")).toDouble(),
                 expected ? 0.0 : 1.0);
    }
    QCOMPARE(QJsonDocument::fromJson(bench.state(romId)).object().value("verdict").toString(),
             "checked");
    // A command that succeeds adds no news line.
    QCOMPARE(bench.told(), QStringList());
}

void TestMqttSwitching::messagesThatAreNoCommandSwitchNothing_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("retained");
    QTest::addColumn<QString>("why");

    // why is a piece of text that the ignore line must contain.
    QTest::newRow("lower case") << QByteArray("on") << false << "a command is ON or OFF";
    QTest::newRow("toggle") << QByteArray("TOGGLE") << false << "a command is ON or OFF";
    QTest::newRow("a kilobyte") << QByteArray(1024, 'N') << false << "(1024 bytes)";
    // On the broker before the publisher came: an old command, replayed at every connection.
    QTest::newRow("retained ON") << QByteArray("ON") << true << "a retained command";
}

void TestMqttSwitching::messagesThatAreNoCommandSwitchNothing() {
    QFETCH(QByteArray, payload);
    QFETCH(bool, retained);
    QFETCH(QString, why);

    Bench bench;
    const QString topic = commandTopic(bench.switchId, "PIO.A");
    // Started here so a retained message can be placed before the publisher subscribes. start()
    // then sees the broker running and reuses it.
    QVERIFY(bench.broker.start());
    if (retained)
        QVERIFY(sendMessage(bench.broker.port(), topic, payload, true));
    QVERIFY(bench.start());
    // The retained case skips waitListening, because its probe would add a second news line.
    if (!retained) {
        QVERIFY(bench.waitListening(topic));
        QVERIFY(sendMessage(bench.broker.port(), topic, payload));
    }
    // Exactly one line: the ignore line for the payload. In the retained case, the message reaches
    // the publisher when it subscribes.
    QTRY_COMPARE_WITH_TIMEOUT(bench.told().size(), 1, kWaitMs);
    const QString told = bench.told().constFirst();
    // The size limit shows that the 1024-byte payload is not copied whole into the line.
    QVERIFY2(told.startsWith("MQTT: ignored \"") && told.contains(why) && told.size() < 300,
             qPrintable(told));
    // A command would have run at once: the gate was free.
    QVERIFY(bench.ds2413.latch(0));
    QCOMPARE(values(bench.state(bench.switchId)).value("PIO.A").toDouble(), 0.0);
}

void TestMqttSwitching::aCommandForAMissingDevicePublishesTheStateAgain() {
    Bench bench;
    QVERIFY(bench.start());
    const QString topic = commandTopic(bench.missingId, "PIO.B");
    QVERIFY(bench.waitListening(topic));
    const QString stateTopic = QStringLiteral("quentaris/%1/%2/state").arg(kBus, bench.missingId);
    // Subscribed before the command, so it first gets the retained state and then any state
    // published again.
    MqttSubscription states(bench.broker.port(), stateTopic, 2, 20);
    QVERIFY(states.waitSubscribed());

    QVERIFY(sendMessage(bench.broker.port(), topic, "ON"));
    QTRY_COMPARE_WITH_TIMEOUT(bench.told().size(), 1, kWaitMs);
    QVERIFY2(
        bench.told().constFirst().startsWith("MQTT: PIO.B of " + bench.missingId +
                                             " not switched on: no state of it passed its check"),
        qPrintable(bench.told().constFirst()));
    // The retained state, then the same again: Home Assistant's switch returns to off.
    const QList<MqttMessage> messages = states.messages();
    // Exactly two messages: the retained one and the republished one, with equal payloads and
    // PIO.B still 0.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[1].payload, messages[0].payload);
    QCOMPARE(values(messages[1].payload).value("PIO.B").toDouble(), 0.0);
}

void TestMqttSwitching::aCommandWhileTheBusIsBusyWaitsItsTurn() {
    Bench bench;
    QVERIFY(bench.start());
    const QString topic = commandTopic(bench.switchId, "PIO.B");
    QVERIFY(bench.waitListening(topic));
    // Counts commands as the publisher receives them, apart from when they run on the bus.
    QSignalSpy commands(bench.publisher.get(), &MqttPublisher::switchCommanded);

    // Another operation (a cycle) holds the bus while the command comes.
    bool arrived = false;
    bool switchedMeanwhile = true;
    qsizetype waiting = 0;
    // gate.run holds the gate while the lambda runs. qWaitFor keeps processing events, so the
    // command is received but must wait. One queued command and an unchanged latch show that it
    // did.
    QVERIFY(bench.sim.station.gate.run([&] {
        arrived = sendMessage(bench.broker.port(), topic, "ON") &&
                  QTest::qWaitFor([&] { return commands.count() == 1; }, kWaitMs);
        switchedMeanwhile = !bench.ds2413.latch(1);
        waiting = bench.sim.station.gate.waitingCount();
    }));
    QVERIFY(arrived);
    QVERIFY(!switchedMeanwhile);
    QCOMPARE(waiting, 1);
    // Its turn comes once the bus is free.
    QTRY_VERIFY_WITH_TIMEOUT(!bench.ds2413.latch(1), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(values(bench.state(bench.switchId)).value("PIO.B").toDouble(), 1.0,
                              kWaitMs);
    QCOMPARE(bench.told(), QStringList());
}

// Home Assistant (or anybody on the broker) sends a thousand commands while a cycle holds the bus:
// one waits per output, the cycle asked for next is not pushed back, and the last command wins.
void TestMqttSwitching::aFloodOfCommandsWaitsOncePerOutputAndTheLastWins() {
    Bench bench;
    QVERIFY(bench.start());
    const QString topic = commandTopic(bench.switchId, "PIO.A");
    QVERIFY(bench.waitListening(topic));
    QSignalSpy commands(bench.publisher.get(), &MqttPublisher::switchCommanded);
    QList<QByteArray> flood;
    // Even indexes send OFF and odd ones send ON. Index 999 is odd, so the last command is ON.
    for (int each = 0; each < 1000; ++each)
        flood.append(each % 2 == 0 ? "OFF" : "ON");

    // Left at -1 if the lambda returns early, so the comparison below then fails.
    qsizetype waiting = -1;
    std::optional<bool> onWhenTheNextCycleRan;
    QVERIFY(bench.sim.station.gate.run([&] {
        if (!sendMessages(bench.broker.port(), topic, flood) ||
            !QTest::qWaitFor([&] { return commands.count() == flood.size(); }, kWaitMs))
            return;
        waiting = bench.sim.station.gate.waitingCount();
        bench.sim.station.gate.runInTurn(nullptr,
                                         [&] { onWhenTheNextCycleRan = !bench.ds2413.latch(0); });
    }));
    QCOMPARE(commands.count(), flood.size());
    QCOMPARE(waiting, 1);
    QTRY_VERIFY_WITH_TIMEOUT(onWhenTheNextCycleRan.has_value(), kWaitMs);
    // The one waiting command ran before the cycle, and it was the last one sent.
    QCOMPARE(*onWhenTheNextCycleRan, true);
    QVERIFY(!bench.sim.station.gate.busy());
    QVERIFY(!bench.ds2413.latch(0));
    QTRY_COMPARE_WITH_TIMEOUT(values(bench.state(bench.switchId)).value("PIO.A").toDouble(), 1.0,
                              kWaitMs);
    QCOMPARE(bench.told(), QStringList());
}

void TestMqttSwitching::aReadOnlyPublisherTakesNoCommand() {
    Bench bench;
    // Read-only, and on a bus of its own, "ro".
    QVERIFY(bench.start(false, QStringLiteral("ro")));
    QSignalSpy commands(bench.publisher.get(), &MqttPublisher::switchCommanded);
    // A writable publisher of another bus on the same broker tells when the messages sent before
    // its probe have been delivered, to whoever subscribed to them.
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = bench.broker.port();
    settings.busName = QStringLiteral("rw");
    settings.writable = true;
    MqttPublisher witness(settings);
    QSignalSpy witnessNews(&witness, &MqttPublisher::news);
    QString error;
    QVERIFY2(witness.start(error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(witness.connected(), kWaitMs);
    witness.publishReadings({bench.readingOf(bench.switchId)}, nullptr);

    const QString topic = commandTopic(bench.switchId, "PIO.A", "ro");
    QVERIFY(sendMessage(bench.broker.port(), topic, "ON"));
    // A probe to the read-only bus as well. It must not be reported either, which the empty told()
    // check below confirms.
    QVERIFY(sendMessage(bench.broker.port(), topic, "probe"));
    const auto heard = [&] {
        for (const QList<QVariant>& line : witnessNews) {
            if (line.at(0).toString().contains("\"probe\""))
                return true;
        }
        return false;
    };
    bool delivered = false;
    // The witness's probe is sent after both messages to "ro", so hearing it means those were
    // delivered first. The 200 ms wait below adds a margin for handling them.
    for (int attempt = 0; attempt < 20 && !delivered; ++attempt) {
        QVERIFY(
            sendMessage(bench.broker.port(), commandTopic(bench.switchId, "PIO.A", "rw"), "probe"));
        delivered = QTest::qWaitFor(heard, 500);
    }
    QVERIFY(delivered);
    QTest::qWait(200);
    QCOMPARE(commands.count(), 0);
    QCOMPARE(bench.told(), QStringList());
    // PIO.A is still off, as no command ran.
    QVERIFY(bench.ds2413.latch(0));
}

// A watch runs for months: an interface that falls silent for one command, and a broker that
// restarts, leave it taking the next command.
void TestMqttSwitching::switchingGoesOnAfterASilentInterfaceAndABrokerRestart() {
    Bench bench;
    QVERIFY(bench.start());
    const QString topic = commandTopic(bench.switchId, "PIO.A");
    QVERIFY(bench.waitListening(topic));

    // The interface stops answering. The command fails with "the bus is not ready" and leaves the
    // latch off, which checks that one failure does not stop later commands.
    bench.sim.device.setFault(sim::DeviceFault::Silent, true);
    QVERIFY(sendMessage(bench.broker.port(), topic, "ON"));
    QTRY_VERIFY_WITH_TIMEOUT(bench.toldTimes("not switched on: the bus is not ready") == 1,
                             kWaitMs);
    QVERIFY(bench.ds2413.latch(0));
    bench.sim.device.setFault(sim::DeviceFault::Silent, false);

    // The publisher must reconnect and subscribe again, so waitListening is repeated before the
    // next command.
    QVERIFY(bench.broker.restart());
    QTRY_VERIFY_WITH_TIMEOUT(bench.publisher->connected(), kWaitMs);
    QVERIFY(bench.waitListening(topic));
    QVERIFY(sendMessage(bench.broker.port(), topic, "ON"));
    QTRY_VERIFY_WITH_TIMEOUT(!bench.ds2413.latch(0), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(values(bench.state(bench.switchId)).value("PIO.A").toDouble(), 1.0,
                              kWaitMs);
}

// Builds main() with a QCoreApplication, which the event loop needs for the waits.
QTEST_GUILESS_MAIN(TestMqttSwitching)
#include "tst_mqtt_switching.moc"
