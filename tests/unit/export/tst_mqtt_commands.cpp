/*
 * Checks switchCommandOf, which turns an incoming MQTT message for a bus into either a
 * SwitchCommand for one output of a watched slave or a line saying why the message was ignored.
 * The table-driven test sends one message per row against three watched slaves and expects either
 * an exact command or a refusal text. The refusal must start with the quoted payload and contain
 * the row's reason. A second test feeds a payload cut short to its first bytes, with a much larger
 * total size, and expects a short refusal line.
 */
#include "export/MqttCommands.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::mqtt;

// Lets QTest data columns and QFETCH hold the optional command, where an empty optional means the
// row expects a refusal.
Q_DECLARE_METATYPE(std::optional<quentaris::mqtt::SwitchCommand>)

namespace {

// Every command is checked as arriving on this bus, so a topic naming any other bus must be
// refused.
const QString kBus = QStringLiteral("hall");
const QString kDs2413 = QStringLiteral("E00000000001D23A");
const QString kDs2408 = QStringLiteral("8800000000240829");
const QString kDs28ea00 = QStringLiteral("4F00000000010042");
const QString kNotWatched = QStringLiteral("1100000000099D3A");

// Builds a command topic; for example topicOf(kDs2413, "PIO.A") gives
// "quentaris/hall/E00000000001D23A/PIO.A/set".
QString topicOf(const QString& romId, const QString& quantity, const QString& bus = kBus) {
    return QStringLiteral("quentaris/%1/%2/%3/set").arg(bus, romId, quantity);
}

} // namespace

class TestMqttCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyAnExactCommandForAWatchedOutputSwitches_data();
    void onlyAnExactCommandForAWatchedOutputSwitches();
    void aHugePayloadIsToldShort();
};

void TestMqttCommands::onlyAnExactCommandForAWatchedOutputSwitches_data() {
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("retained");
    QTest::addColumn<std::optional<SwitchCommand>>("command");
    QTest::addColumn<QString>("why"); // part of the line told when none

    using Command = std::optional<SwitchCommand>;
    // The expected result of every refused row.
    const Command none;
    QTest::newRow("ON for a DS2413's A") << topicOf(kDs2413, "PIO.A") << QByteArray("ON") << false
                                         << Command({kDs2413, "PIO.A", 0, true}) << "";
    QTest::newRow("OFF for a DS2413's B") << topicOf(kDs2413, "PIO.B") << QByteArray("OFF") << false
                                          << Command({kDs2413, "PIO.B", 1, false}) << "";
    QTest::newRow("ON for a DS2408's PIO 7") << topicOf(kDs2408, "PIO.7") << QByteArray("ON")
                                             << false << Command({kDs2408, "PIO.7", 7, true}) << "";
    QTest::newRow("lower case") << topicOf(kDs2413, "PIO.A") << QByteArray("on") << false << none
                                << "a command is ON or OFF";
    QTest::newRow("a line end after it") << topicOf(kDs2413, "PIO.A") << QByteArray("ON\n") << false
                                         << none << "a command is ON or OFF";
    QTest::newRow("a number") << topicOf(kDs2413, "PIO.A") << QByteArray("1") << false << none
                              << "a command is ON or OFF";
    QTest::newRow("empty") << topicOf(kDs2413, "PIO.A") << QByteArray() << false << none
                           << "a command is ON or OFF";
    // A retained ON would otherwise switch again each time the message is redelivered, so the
    // retained flag alone decides the refusal.
    QTest::newRow("retained ON") << topicOf(kDs2413, "PIO.A") << QByteArray("ON") << true << none
                                 << "retained";
    QTest::newRow("a pin is no output") << topicOf(kDs2413, "sensed.A") << QByteArray("ON") << false
                                        << none << "no output of a slave watched here";
    QTest::newRow("a DS2413 has no PIO.2")
        << topicOf(kDs2413, "PIO.2") << QByteArray("ON") << false << none << "no output";
    QTest::newRow("a DS2408 has no PIO.A")
        << topicOf(kDs2408, "PIO.A") << QByteArray("ON") << false << none << "no output";
    // This slave is watched and the quantity has an output's name, so the slave's kind alone
    // decides that there is no output.
    QTest::newRow("a DS28EA00's PIO is not ours to switch")
        << topicOf(kDs28ea00, "PIO.A") << QByteArray("ON") << false << none << "no output";
    QTest::newRow("a slave not watched") << topicOf(kNotWatched, "PIO.A") << QByteArray("ON")
                                         << false << none << "no output of a slave watched here";
    QTest::newRow("another bus") << topicOf(kDs2413, "PIO.A", "cellar") << QByteArray("ON") << false
                                 << none << "no output";
    // ROM ids are matched exactly against the watched set, so a lower-case id names no watched
    // slave.
    QTest::newRow("a ROM id in lower case")
        << topicOf(kDs2413.toLower(), "PIO.A") << QByteArray("ON") << false << none << "no output";
    QTest::newRow("the state topic") << QStringLiteral("quentaris/hall/%1/state").arg(kDs2413)
                                     << QByteArray("ON") << false << none << "no command topic";
    QTest::newRow("a level more") << topicOf(kDs2413, "PIO.A") + "/x" << QByteArray("ON") << false
                                  << none << "no command";
}

void TestMqttCommands::onlyAnExactCommandForAWatchedOutputSwitches() {
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    QFETCH(bool, retained);
    QFETCH(std::optional<SwitchCommand>, command);
    QFETCH(QString, why);

    // The DS28EA00 is watched on purpose, so that its row shows being watched is not enough.
    const QSet<QString> watched{kDs2413, kDs2408, kDs28ea00};
    // The message is built from topic, payload, the payload's full size and the retained flag;
    // here the size is just the payload's length.
    const auto result = switchCommandOf(kBus, {topic, payload, payload.size(), retained}, watched);
    if (command) {
        QCOMPARE(std::get<SwitchCommand>(result), *command);
        return;
    }
    QVERIFY(std::holds_alternative<QString>(result));
    const QString told = std::get<QString>(result);
    // The refusal must begin with the payload, trimmed and in quotes, so for "ON\n" the prefix
    // checked is `MQTT: ignored "ON`; for an empty payload only the opening quote is checked.
    QVERIFY2(told.startsWith("MQTT: ignored \"" + QString::fromLatin1(payload).trimmed()) &&
                 told.contains(why),
             qPrintable(told));
}

void TestMqttCommands::aHugePayloadIsToldShort() {
    // As the publisher keeps it: the first bytes, and the size of the whole.
    const QByteArray payload = QByteArray("ON") + QByteArray(kKeptPayload - 2, '\x01');
    // Only kKeptPayload bytes are present, but the message claims 1000000, so the refusal must
    // tell the whole size rather than the kept length.
    const auto result =
        switchCommandOf(kBus, {topicOf(kDs2413, "PIO.A"), payload, 1000000, false}, {kDs2413});
    QVERIFY(std::holds_alternative<QString>(result));
    const QString told = std::get<QString>(result);
    // The bytes after ON must show as '?' characters, the claimed size must follow an ellipsis
    // inside the quotes, and the whole line must stay under 200 characters.
    QVERIFY2(told.contains("\"ON??????") && told.contains("... (1000000 bytes)\"") &&
                 told.size() < 200,
             qPrintable(told));
}

QTEST_GUILESS_MAIN(TestMqttCommands)
#include "tst_mqtt_commands.moc"
