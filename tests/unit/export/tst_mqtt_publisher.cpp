/*
 * Runs MqttPublisher against a real broker that each test starts on its own, and reads back what
 * was published through retained messages or a subscription to every topic. The discovery
 * templates are checked by rendering them with Jinja2 in a python3 child process, so each
 * assertion is about what Home Assistant would show. SteppedRetryClock replaces real retry timing,
 * so a retry runs only when a test steps it and every back-off delay asked for is recorded. The
 * same executable also acts as a child publisher when started with --child; the last-will test and
 * the password-hiding test kill or read it from outside. The news, refused and connectedChanged
 * signals are watched with QSignalSpy to check which changes of the connection are told, and how
 * often.
 */
#include "MosquittoBroker.h"
#include "export/MqttPublisher.h"
#include "export/RetryClock.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <utility>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// Upper bound for every wait on the broker, a child process, a signal or a retry being scheduled.
constexpr int kWaitMs = 15000;
const QString kSensorA = QStringLiteral("5A00000574660128");
const QString kSensorB = QStringLiteral("A200000574660228");
// The child reads its password from this environment variable, so the password never appears among
// the child's arguments.
const QString kPasswordVariable = QStringLiteral("QUENTARIS_TEST_MQTT_PASSWORD");
// 2026-12-13T08:34:09.250Z
constexpr qint64 kTimeMs = 1797150849250;
// Discovery is expected to give expire_after as three times this, that is 180 seconds.
constexpr int kIntervalSeconds = 60;

// Only host, port and bus name are set; tests that need TLS, credentials, an interval or a client
// id set them on the returned copy.
MqttSettings settingsFor(quint16 port, const QString& bus) {
    MqttSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.busName = bus;
    return settings;
}

// A reading with the defaults is a checked one at kTimeMs; rows pass other verdicts and times to
// test how they are shown.
Reading reading(const QString& romId, std::optional<double> celsius,
                ReadingOutcome verdict = ReadingOutcome::Checked, qint64 timeMs = kTimeMs) {
    Reading r;
    r.timeMs = timeMs;
    r.romId = romId;
    r.celsius = celsius;
    r.verdict = verdict;
    return r;
}

// Comment source that gives every slave none, so the device name in discovery falls back to the
// ROM id, as the "no comment" row expects.
QString noComment(const QString&) {
    return QString();
}

// An unparsable or empty payload gives an empty object, so a missing message shows up as failed
// comparisons on absent keys.
QJsonObject json(const QByteArray& payload) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// What Home Assistant makes of state payloads with the discovery's templates: each template
// rendered by Jinja2, its template engine, in the sandbox it uses, with its payload as `value`
// and `value_json`. "None" is unknown. One process for all; empty when they cannot be rendered.
using Rendering = std::pair<QString, QByteArray>; // template, payload
QStringList renderedByHomeAssistant(const QList<Rendering>& renderings) {
    // Reads a JSON array of [template, payload] pairs from stdin, renders each with its payload
    // both as text and as parsed JSON, and writes the results as one JSON array. A payload that is
    // not JSON makes json.loads fail, so the whole run fails.
    static const QString render = QStringLiteral(
        "import json, sys\n"
        "from jinja2.sandbox import ImmutableSandboxedEnvironment\n"
        "environment = ImmutableSandboxedEnvironment()\n"
        "json.dump([environment.from_string(t).render(value=p, value_json=json.loads(p))\n"
        "           for t, p in json.load(sys.stdin)], sys.stdout)\n");
    // Each pair becomes a two-element array, template first, giving input like [["{{
    // value_json.celsius }}", "{...}"]].
    QJsonArray input;
    for (const auto& [homeAssistantTemplate, payload] : renderings)
        input.append(QJsonArray{homeAssistantTemplate, QString::fromUtf8(payload)});
    QProcess python;
    // Python's stderr goes straight to the test's output, so a traceback is seen, while only
    // stdout is parsed.
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's, with python3-jinja2 from scripts/install-deps.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), render});
    python.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
    // json.load reads stdin to its end, so without closing the channel the script would wait until
    // the timeout.
    python.closeWriteChannel();
    // A timeout or a failed script gives an empty list, which callers catch by comparing its size
    // with the number of renderings.
    if (!python.waitForFinished(kWaitMs) || python.exitCode() != 0)
        return {};
    QStringList rendered;
    // Results keep the order of the renderings, so callers find each by its position.
    for (const QJsonValue& text : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        rendered.append(text.toString());
    return rendered;
}

// `payload` with its verdict replaced.
QByteArray withVerdict(const QByteArray& payload, const QString& verdict) {
    // Every other key of the state is kept, so only the verdict differs between the original and
    // the copy.
    QJsonObject state = QJsonDocument::fromJson(payload).object();
    state.insert(QStringLiteral("verdict"), verdict);
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

// The newest retained payload of `topic`; empty when there is none.
QByteArray retained(const MosquittoBroker& broker, const QString& topic) {
    const QList<MqttMessage> messages = retainedMessages(broker.port(), topic);
    return messages.isEmpty() ? QByteArray() : messages.constFirst().payload;
}

// Time passes, and retries come, only when the test steps the clock.
class SteppedRetryClock final : public RetryClock {
public:
    // Time moves only through step() and advance(), never on its own.
    Duration now() const override { return now_; }
    // Every delay asked for is recorded, but only the latest retry is kept: a second schedule
    // replaces the first.
    void schedule(Duration delay, std::function<void()> retry) override {
        delays.append(delay);
        retry_ = std::move(retry);
    }
    // Cancelling drops the retry but keeps the recorded delays.
    void cancel() override { retry_ = nullptr; }
    bool scheduled() const override { return bool(retry_); }

    // Lets the retry's delay pass and runs it; false when none is scheduled.
    bool step() {
        // Taking the retry out first lets it schedule its successor into retry_ while it runs,
        // without replacing the function that is executing.
        const std::function<void()> retry = std::exchange(retry_, nullptr);
        if (!retry)
            return false;
        // The last recorded delay is this retry's own, since schedule() appends it before storing
        // the retry; with delays {1s, 2s}, one step moves now by 2s.
        now_ += delays.constLast();
        retry();
        return true;
    }
    // Lets time pass with no retry, to show a connection that has held for a while.
    void advance(Duration time) { now_ += time; }

    // Never cleared by step() or cancel(), so a test can compare the whole back-off history.
    QList<Duration> delays; // asked for, in order

private:
    Duration now_{};
    std::function<void()> retry_;
};

// Everything a process printed, and everything Qt was asked to print, in one place.
QStringList printed;
// Installed as Qt's message handler only while the credentials test runs, so any logged line
// carrying the password can be found afterwards.
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    printed.append(text);
}

// The child process of the tests that need one: a publisher at the port given, which says when
// it is connected and when it is refused, and is ended from outside.
int runChild(const QStringList& arguments) {
    // Arguments are the program, --child, the port, the bus name and, optionally, a user; main
    // ensures at least the first four.
    MqttSettings settings = settingsFor(quint16(arguments.at(2).toUInt()), arguments.at(3));
    if (arguments.size() > 4) {
        settings.user = arguments.at(4);
        // A password is read only when a user is given; without one the child connects
        // anonymously.
        settings.password = qEnvironmentVariable(qPrintable(kPasswordVariable));
    }
    MqttPublisher publisher(settings);
    // Each line is flushed at once because the parent reads stdout line by line while the child is
    // still running, and stdout to a pipe is buffered.
    QObject::connect(&publisher, &MqttPublisher::connectedChanged, [](bool up) {
        std::printf("%s\n", up ? "connected" : "disconnected");
        std::fflush(stdout);
    });
    QObject::connect(&publisher, &MqttPublisher::refused, [](const QString& reason) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(reason));
        // Exit code 3 marks a refusal, distinct from the 2 of a failed start, and the refusal test
        // checks for it.
        QCoreApplication::exit(3);
    });
    QString error;
    if (!publisher.start(error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    // Published right after start, before the connection is up, so the parent can find this
    // reading retained once "connected" is printed.
    publisher.publishReadings({reading(kSensorA, 19.5)}, noComment);
    // Runs until the parent kills the child or a refusal exits the loop.
    return QCoreApplication::exec();
}

} // namespace

class TestMqttPublisher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startRefusesSettingsThatCannotWork_data();
    void startRefusesSettingsThatCannotWork();
    void stateAndDiscoveryOfEachReading_data();
    void stateAndDiscoveryOfEachReading();
    void valuesBecomeEntitiesOfTheirKind();
    void outputsAreSwitchesOnlyWhenWritable_data();
    void outputsAreSwitchesOnlyWhenWritable();
    void discoveryOncePerSlaveAndConnection();
    void stopFlushesStatesAndSaysOffline();
    void lastWillWhenThePublisherIsKilled();
    void connectsOnceTheBrokerComesUp();
    void eachChangeOfTheConnectionIsTold();
    void newestStatePerSlaveAfterTheBrokerReturns();
    void tlsWithTheBrokersCa();
    void credentials_data();
    void credentials();
    void refusalPrintedByAProcessHidesThePassword();
    void refusalAfterAnAcceptedConnectionIsRetried();
    void publishersOfOneBusKeepTheirConnections();
    void connectionsDroppedAgainAndAgainAreTold();
};

// Every row gives settings that start() must reject, and a text its error must contain; for a
// missing CA file that text is the path itself.
void TestMqttPublisher::startRefusesSettingsThatCannotWork_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("bus");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("says");

    QTest::newRow("no host") << ""
                             << "bus1" << false << ""
                             << "host";
    QTest::newRow("no bus name") << "127.0.0.1"
                                 << "" << false << ""
                                 << "bus name";
    QTest::newRow("bus name with /") << "127.0.0.1"
                                     << "a/b" << false << ""
                                     << "bus name";
    QTest::newRow("bus name with +") << "127.0.0.1"
                                     << "a+" << false << ""
                                     << "bus name";
    QTest::newRow("bus name with #") << "127.0.0.1"
                                     << "#" << false << ""
                                     << "bus name";
    QTest::newRow("CA file missing") << "127.0.0.1"
                                     << "bus1" << true << "/nonexistent/ca.pem"
                                     << "/nonexistent/ca.pem";
}

void TestMqttPublisher::startRefusesSettingsThatCannotWork() {
    QFETCH(QString, host);
    QFETCH(QString, bus);
    QFETCH(bool, tls);
    QFETCH(QString, caFile);
    QFETCH(QString, says);

    // Nothing needs to listen on 1883, since each of these settings must fail in start() before
    // any connection is tried.
    MqttSettings settings = settingsFor(1883, bus);
    settings.host = host;
    settings.tls = tls;
    settings.caFile = caFile;
    MqttPublisher publisher(settings);
    QSignalSpy changes(&publisher, &MqttPublisher::connectedChanged);
    QString error;
    QVERIFY(!publisher.start(error));
    QVERIFY2(error.contains(says), qPrintable(error));
    QVERIFY(!publisher.connected());
    // A stop() after a failed start must emit no change of the connection either.
    publisher.stop();
    QCOMPARE(changes.count(), 0);
}

void TestMqttPublisher::stateAndDiscoveryOfEachReading_data() {
    QTest::addColumn<Reading>("sent");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QJsonValue>("celsius");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("name");  // of the device in the discovery message
    QTest::addColumn<QString>("shown"); // by Home Assistant

    QTest::newRow("checked, with comment")
        << reading(kSensorA, 21.5) << QString::fromUtf8("Küche Nord") << QJsonValue(21.5)
        << "checked"
        << "2026-12-13T08:34:09.250Z" << QString::fromUtf8("Küche Nord") << "21.5";
    // -10.0625 is a whole number of sixteenths and must come through JSON unchanged.
    QTest::newRow("checked, sixteenths, no comment")
        << reading(kSensorA, -10.0625) << "" << QJsonValue(-10.0625) << "checked"
        << "2026-12-13T08:34:09.250Z" << kSensorA << "-10.0625";
    QTest::newRow("damaged: no value") << reading(kSensorB, std::nullopt, ReadingOutcome::Damaged)
                                       << "Keller" << QJsonValue(QJsonValue::Null) << "damaged"
                                       << "2026-12-13T08:34:09.250Z"
                                       << "Keller"
                                       << "None";
    // 85.0 is published as the value but must not be shown; time 0 must come out as the epoch.
    QTest::newRow("power-on value") << reading(kSensorB, 85.0, ReadingOutcome::PowerOn, 0) << ""
                                    << QJsonValue(85.0) << "power-on"
                                    << "1970-01-01T00:00:00.000Z" << kSensorB << "None";
    // One millisecond past kTimeMs must show in the time, and the quotes in the comment must
    // survive JSON escaping in both the state and the device name.
    QTest::newRow("no answer") << reading(kSensorA, std::nullopt, ReadingOutcome::NoAnswer,
                                          kTimeMs + 1)
                               << "\"quoted\"" << QJsonValue(QJsonValue::Null) << "no answer"
                               << "2026-12-13T08:34:09.251Z"
                               << "\"quoted\""
                               << "None";
}

void TestMqttPublisher::stateAndDiscoveryOfEachReading() {
    QFETCH(Reading, sent);
    QFETCH(QString, comment);
    QFETCH(QJsonValue, celsius);
    QFETCH(QString, verdict);
    QFETCH(QString, time);
    QFETCH(QString, name);
    QFETCH(QString, shown);

    // Each row gets a fresh broker, so retained messages from earlier rows cannot be read back.
    MosquittoBroker broker;
    QVERIFY(broker.start());
    MqttSettings settings = settingsFor(broker.port(), QStringLiteral("hall"));
    settings.intervalSeconds = kIntervalSeconds;
    MqttPublisher publisher(settings);
    QSignalSpy changes(&publisher, &MqttPublisher::connectedChanged);
    QString error;
    QVERIFY2(publisher.start(error), qPrintable(error));
    // The first connectedChanged must be true; it is taken off the spy, so any later change would
    // still be counted at the end.
    QVERIFY(changes.wait(kWaitMs));
    QVERIFY(publisher.connected());
    QCOMPARE(changes.takeFirst().at(0).toBool(), true);

    QString askedFor;
    // The comment source is given the slave's ROM id, and the test checks it was asked about this
    // slave.
    publisher.publishReadings({sent}, [&](const QString& romId) {
        askedFor = romId;
        return comment;
    });
    QCOMPARE(askedFor, sent.romId);

    const QString stateTopic = QStringLiteral("quentaris/hall/%1/state").arg(sent.romId);
    const QByteArray statePayload = retained(broker, stateTopic);
    const QJsonObject state = json(statePayload);
    QCOMPARE(state.value("celsius"), celsius);
    QCOMPARE(state.value("verdict").toString(), verdict);
    QCOMPARE(state.value("time").toString(), time);
    QCOMPARE(state.value("comment").toString(), comment);

    const QJsonObject discovery = json(retained(
        broker, QStringLiteral("homeassistant/sensor/quentaris_%1/config").arg(sent.romId)));
    // The device's main entity: named by the device alone.
    QVERIFY(discovery.contains("name"));
    // The key must exist with a null value; an absent name would not make the entity take the
    // device's name.
    QVERIFY(discovery.value("name").isNull());
    QCOMPARE(discovery.value("unique_id").toString(), "quentaris_" + sent.romId);
    QCOMPARE(discovery.value("device_class").toString(), "temperature");
    QCOMPARE(discovery.value("unit_of_measurement").toString(), QString::fromUtf8("°C"));
    QCOMPARE(discovery.value("state_class").toString(), "measurement");
    QCOMPARE(discovery.value("state_topic").toString(), stateTopic);
    // A state that is not renewed for three intervals is no longer shown as current.
    QCOMPARE(discovery.value("expire_after"), QJsonValue(3 * kIntervalSeconds));
    QCOMPARE(discovery.value("availability_topic").toString(), "quentaris/hall/availability");
    QCOMPARE(discovery.value("payload_available").toString(), "online");
    QCOMPARE(discovery.value("payload_not_available").toString(), "offline");
    const QJsonObject device = discovery.value("device").toObject();
    QCOMPARE(device.value("identifiers").toArray().first().toString(), "quentaris_" + sent.romId);
    QCOMPARE(device.value("name").toString(), name);
    QCOMPARE(device.value("model").toString(), "DS18B20");

    // Home Assistant's value: only a checked reading's, whatever other verdicts there are or
    // will be; the attributes tell why.
    const QString valueTemplate = discovery.value("value_template").toString();
    const QString attributesTemplate = discovery.value("json_attributes_template").toString();
    QList<Rendering> renderings{{valueTemplate, statePayload}, {attributesTemplate, statePayload}};
    // Verdicts are matched exactly: a capitalised "Checked" or an empty verdict must hide the
    // value just as other verdicts do.
    for (const char* other : {"damaged", "implausible", "Checked", ""})
        renderings.append({valueTemplate, withVerdict(statePayload, QLatin1String(other))});
    const QStringList rendered = renderedByHomeAssistant(renderings);
    QCOMPARE(rendered.size(), renderings.size());
    QCOMPARE(rendered[0], shown);
    // The attributes template must render to an object with exactly the verdict and the time.
    QCOMPARE(json(rendered[1].toUtf8()), (QJsonObject{{"verdict", verdict}, {"time", time}}));
    for (const QString& other : rendered.mid(2))
        QCOMPARE(other, "None");
    QCOMPARE(discovery.value("json_attributes_topic").toString(), stateTopic);

    QCOMPARE(retained(broker, "quentaris/hall/availability"), "online");
    // No further change of the connection may happen while publishing.
    QCOMPARE(changes.count(), 0);
}

// Extra values of one reading become separate entities of the same device, each with its own
// discovery topic, but all are rendered from the device's one state topic.
void TestMqttPublisher::valuesBecomeEntitiesOfTheirKind() {
    MosquittoBroker broker;
    QVERIFY(broker.start());
    MqttPublisher publisher(settingsFor(broker.port(), QStringLiteral("hall")));
    QSignalSpy changes(&publisher, &MqttPublisher::connectedChanged);
    QString error;
    QVERIFY2(publisher.start(error), qPrintable(error));
    QVERIFY(changes.wait(kWaitMs));
    const QString monitor = QStringLiteral("C000000000012326");
    const QString counter = QStringLiteral("D00000000001C01D");
    Reading humidity = reading(monitor, 22.5);
    // The unit "%RH" is expected back as plain "%" with the humidity device class.
    humidity.values = {{"VDD", "V", 5.01}, {"humidity", "%RH", 53.8}};
    Reading counts = reading(counter, std::nullopt);
    // An empty unit must give neither unit nor device class, and the state class total_increasing.
    counts.values = {{"counter.A", "", 1200}, {"counter.B", "", 0}};
    const QString switcher = QStringLiteral("E00000000001D23A");
    Reading switched = reading(switcher, std::nullopt);
    // Values in kStateUnit must become binary sensors reporting 1 or 0.
    switched.values = {{"PIO.A", kStateUnit, 1}, {"sensed.A", kStateUnit, 0}};
    publisher.publishReadings({humidity, counts, switched}, noComment);

    // Entity by entity: its topic, name, kind and what Home Assistant shows of the state.
    struct Entity {
        QString platform;
        QString romId;
        QString object; // empty: the device's main entity
        QJsonValue name;
        QJsonValue deviceClass;
        QJsonValue unit;
        QString stateClass;
        QString shown;
    };
    // An undefined QJsonValue equals what value() returns for an absent key, so rows using it
    // check that the key is left out.
    const QJsonValue none(QJsonValue::Undefined);
    const QString sensor = QStringLiteral("sensor");
    const QString binary = QStringLiteral("binary_sensor");
    // An entity's suffix is the value's name with "." turned into "_" and a leading "_", so
    // "counter.A" gives "_counter_A".
    const QList<Entity> entities{
        {sensor, monitor, "", QJsonValue::Null, "temperature", QString::fromUtf8("°C"),
         "measurement", "22.5"},
        {sensor, monitor, "_VDD", "VDD", "voltage", "V", "measurement", "5.01"},
        {sensor, monitor, "_humidity", "humidity", "humidity", "%", "measurement", "53.8"},
        {sensor, counter, "_counter_A", "counter.A", none, none, "total_increasing", "1200"},
        {sensor, counter, "_counter_B", "counter.B", none, none, "total_increasing", "0"},
        // Home Assistant compares the rendered state with the payloads "1" and "0".
        {binary, switcher, "_PIO_A", "PIO.A", none, none, "", "1"},
        {binary, switcher, "_sensed_A", "sensed.A", none, none, "", "0"}};
    QList<Rendering> renderings;
    for (const Entity& entity : entities) {
        const QString id = "quentaris_" + entity.romId + entity.object;
        const QJsonObject discovery = json(retained(
            broker, QStringLiteral("homeassistant/%1/%2/config").arg(entity.platform, id)));
        QCOMPARE(discovery.value("unique_id").toString(), id);
        QCOMPARE(discovery.value("name"), entity.name);
        QCOMPARE(discovery.value("device_class"), entity.deviceClass);
        QCOMPARE(discovery.value("unit_of_measurement"), entity.unit);
        QCOMPARE(discovery.value("state_class").toString(), entity.stateClass);
        if (entity.platform == binary)
            QCOMPARE((QStringList{discovery.value("payload_on").toString(),
                                  discovery.value("payload_off").toString()}),
                     (QStringList{"1", "0"}));
        QCOMPARE(discovery.value("device").toObject().value("identifiers").toArray().first(),
                 QJsonValue("quentaris_" + entity.romId));
        const QByteArray state =
            retained(broker, QStringLiteral("quentaris/hall/%1/state").arg(entity.romId));
        const QString valueTemplate = discovery.value("value_template").toString();
        // Two renderings per entity, its own state and the same state marked damaged, so the
        // results for entity i are at 2i and 2i+1.
        renderings << Rendering{valueTemplate, state}
                   << Rendering{valueTemplate, withVerdict(state, QStringLiteral("damaged"))};
    }
    const QStringList rendered = renderedByHomeAssistant(renderings);
    QCOMPARE(rendered.size(), renderings.size());
    for (qsizetype i = 0; i < entities.size(); ++i) {
        QCOMPARE(rendered[2 * i], entities[i].shown);
        QCOMPARE(rendered[2 * i + 1], "None");
    }
    // A counter has no temperature entity.
    QVERIFY(retained(broker, "homeassistant/sensor/quentaris_" + counter + "/config").isEmpty());
}

void TestMqttPublisher::outputsAreSwitchesOnlyWhenWritable_data() {
    QTest::addColumn<bool>("writable");
    QTest::newRow("writable") << true;
    QTest::newRow("read-only") << false;
}

// Writable outputs must be announced as switches, read-only ones as binary sensors, and the last
// run's choice must replace the earlier one's retained discovery.
void TestMqttPublisher::outputsAreSwitchesOnlyWhenWritable() {
    QFETCH(bool, writable);
    MosquittoBroker broker;
    QVERIFY(broker.start());
    const QString switcher = QStringLiteral("E00000000001D23A");
    Reading switched = reading(switcher, std::nullopt);
    switched.values = {{"PIO.A", kStateUnit, 1},
                       {"PIO.B", kStateUnit, 0},
                       {"sensed.A", kStateUnit, 0},
                       {"sensed.B", kStateUnit, 1}};
    // A run of the other kind came first: what it announced goes.
    for (const bool each : {!writable, writable}) {
        MqttSettings settings = settingsFor(broker.port(), QStringLiteral("hall"));
        settings.intervalSeconds = kIntervalSeconds;
        settings.writable = each;
        // Each run gets its own publisher, which is stopped before the next starts, so the two
        // runs never overlap.
        MqttPublisher publisher(settings);
        QString error;
        QVERIFY2(publisher.start(error), qPrintable(error));
        publisher.publishReadings({switched}, noComment);
        publisher.stop();
    }

    const QString id = "quentaris_" + switcher + "_PIO_A";
    const auto topic = [](const char* platform, const QString& object) {
        return QStringLiteral("homeassistant/%1/%2/config").arg(QLatin1String(platform), object);
    };
    const auto config = [&](const char* platform, const QString& object) {
        return retained(broker, topic(platform, object));
    };
    // A retained message comes at once: a second is long enough to see there is none.
    const auto gone = [&](const char* platform, const QString& object) {
        return retainedMessages(broker.port(), topic(platform, object), 1, 1).isEmpty();
    };
    // The discovery left by the first run on the other platform must be gone, not merely
    // outnumbered.
    QVERIFY(gone(writable ? "binary_sensor" : "switch", id));
    const QJsonObject output = json(config(writable ? "switch" : "binary_sensor", id));
    QCOMPARE(output.value("unique_id").toString(), id);
    // A pin is never a switch.
    QVERIFY(!json(config("binary_sensor", "quentaris_" + switcher + "_sensed_A")).isEmpty());
    QVERIFY(gone("switch", "quentaris_" + switcher + "_sensed_A"));
    if (writable) {
        QCOMPARE(output.value("command_topic").toString(),
                 "quentaris/hall/" + switcher + "/PIO.A/set");
        QCOMPARE((QStringList{
                     output.value("payload_on").toString(), output.value("payload_off").toString(),
                     output.value("state_on").toString(), output.value("state_off").toString()}),
                 (QStringList{"ON", "OFF", "1", "0"}));
        // A switch never expires, while a read-only output expires after three intervals.
        QVERIFY(!output.contains("expire_after"));
    } else {
        QVERIFY(!output.contains("command_topic"));
        QCOMPARE(output.value("expire_after"), QJsonValue(3 * kIntervalSeconds));
    }
    // Home Assistant compares what the template renders with the state's payloads.
    const QByteArray state = retained(broker, "quentaris/hall/" + switcher + "/state");
    const QString valueTemplate = output.value("value_template").toString();
    // PIO.A is 1 in the state, so the template must render "1", and None once the verdict is no
    // answer.
    QCOMPARE(renderedByHomeAssistant(
                 {{valueTemplate, state}, {valueTemplate, withVerdict(state, "no answer")}}),
             (QStringList{"1", "None"}));
}

void TestMqttPublisher::discoveryOncePerSlaveAndConnection() {
    MosquittoBroker broker;
    QVERIFY(broker.start());
    // Subscribes to every topic before the publisher starts, so the whole sequence of messages is
    // captured in order.
    MqttSubscription everything(broker.port(), QStringLiteral("#"), 7, 20);
    QVERIFY(everything.waitSubscribed());

    MqttPublisher publisher(settingsFor(broker.port(), QStringLiteral("b1")));
    QSignalSpy changes(&publisher, &MqttPublisher::connectedChanged);
    QString error;
    QVERIFY2(publisher.start(error), qPrintable(error));
    QVERIFY(changes.wait(kWaitMs));
    // The second reading of the same slave must bring only a new state, no new discovery.
    publisher.publishReadings({reading(kSensorA, 20.0)}, noComment);
    publisher.publishReadings({reading(kSensorA, 20.5)}, noComment);
    // A new comment names the sensor anew.
    publisher.publishReadings({reading(kSensorA, 21.0)},
                              [](const QString&) { return QStringLiteral("Flur"); });
    publisher.stop();

    const QList<MqttMessage> messages = everything.messages();
    QStringList topics;
    for (const MqttMessage& message : messages)
        topics.append(message.topic);
    const QString discovery = "homeassistant/sensor/quentaris_" + kSensorA + "/config";
    const QString state = "quentaris/b1/" + kSensorA + "/state";
    // Expected order: online, discovery and state of the first reading, the second state alone,
    // discovery again for the new comment, its state, then offline at stop().
    const QStringList expected{
        "quentaris/b1/availability", discovery, state, state, discovery, state,
        "quentaris/b1/availability"};
    QCOMPARE(topics, expected);
    QCOMPARE(messages.constFirst().payload, "online");
    QCOMPARE(json(messages.at(4).payload).value("device").toObject().value("name").toString(),
             "Flur");
    QCOMPARE(json(messages.at(5).payload).value("celsius").toDouble(), 21.0);
    // Without an interval the states never expire.
    QVERIFY(!json(messages.at(1).payload).contains("expire_after"));
    QCOMPARE(messages.constLast().payload, "offline");
}

void TestMqttPublisher::stopFlushesStatesAndSaysOffline() {
    MosquittoBroker broker;
    QVERIFY(broker.start());
    {
        // No event loop runs between start and stop: stop() itself must connect and deliver.
        MqttPublisher publisher(settingsFor(broker.port(), QStringLiteral("once")));
        QString error;
        QVERIFY2(publisher.start(error), qPrintable(error));
        publisher.publishReadings({reading(kSensorA, 22.25), reading(kSensorB, 23.5)}, noComment);
        publisher.stop();
        // stop() must leave the publisher disconnected even though no event loop ran.
        QVERIFY(!publisher.connected());
    }
    QCOMPARE(json(retained(broker, "quentaris/once/" + kSensorA + "/state")).value("celsius"),
             QJsonValue(22.25));
    QCOMPARE(json(retained(broker, "quentaris/once/" + kSensorB + "/state")).value("celsius"),
             QJsonValue(23.5));
    QCOMPARE(retained(broker, "quentaris/once/availability"), "offline");
}

// A publisher killed outright must still be shown offline, through the will it left with the
// broker.
void TestMqttPublisher::lastWillWhenThePublisherIsKilled() {
    MosquittoBroker broker;
    QVERIFY(broker.start());
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::number(broker.port()), QStringLiteral("w")});
    QVERIFY(child.waitForStarted());
    // The child's first line on stdout must be "connected", since it prints it as soon as the
    // connection is up.
    QVERIFY(QTest::qWaitFor([&] { return child.canReadLine(); }, kWaitMs));
    QCOMPARE(child.readLine(), "connected\n");
    QCOMPARE(retained(broker, "quentaris/w/availability"), "online");
    QCOMPARE(json(retained(broker, "quentaris/w/" + kSensorA + "/state")).value("celsius"),
             QJsonValue(19.5));

    child.kill(); // SIGKILL: no stop(), no DISCONNECT; only the broker's last will speaks
    QVERIFY(child.waitForFinished());
    // The broker publishes the will on its own time after noticing the dead connection, so the
    // test polls for it.
    QVERIFY(QTest::qWaitFor(
        [&] { return retained(broker, "quentaris/w/availability") == "offline"; }, kWaitMs));
}

void TestMqttPublisher::connectsOnceTheBrokerComesUp() {
    // The broker's port is known before it starts, so the publisher can be pointed at it while
    // nothing listens yet.
    MosquittoBroker broker; // not started yet
    SteppedRetryClock clock;
    MqttPublisher publisher(settingsFor(broker.port(), QStringLiteral("late")), &clock);
    QSignalSpy changes(&publisher, &MqttPublisher::connectedChanged);
    QSignalSpy refusals(&publisher, &MqttPublisher::refused);
    QString error;
    QVERIFY2(publisher.start(error), qPrintable(error));
    QVERIFY(!publisher.connected());
    // A reading published while disconnected must be kept and delivered after the connection comes
    // up.
    publisher.publishReadings({reading(kSensorA, 18.0)}, noComment);
    // The first attempt fails asynchronously, so the retry appears only after the event loop has
    // run.
    QTRY_VERIFY_WITH_TIMEOUT(clock.scheduled(), kWaitMs);

    QVERIFY(broker.start());
    // Runs the scheduled retry now that the broker listens, instead of waiting out its delay.
    QVERIFY(clock.step());
    QVERIFY(changes.wait(kWaitMs));
    QVERIFY(publisher.connected());
    QCOMPARE(json(retained(broker, "quentaris/late/" + kSensorA + "/state")).value("celsius"),
             QJsonValue(18.0));
    QCOMPARE(refusals.count(), 0);
}

void TestMqttPublisher::eachChangeOfTheConnectionIsTold() {
    MosquittoBroker broker; // not started yet
    const QString where = QStringLiteral("the broker 127.0.0.1:%1").arg(broker.port());
    SteppedRetryClock clock;
    MqttPublisher publisher(settingsFor(broker.port(), QStringLiteral("news")), &clock);
    QSignalSpy news(&publisher, &MqttPublisher::news);
    QString error;
    QVERIFY2(publisher.start(error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(clock.scheduled(), kWaitMs);
    // The first failure is told exactly once, with the reason from the socket.
    QCOMPARE(news.count(), 1);
    QCOMPARE(news.takeFirst().at(0).toString(),
             QStringLiteral("MQTT: cannot reach %1 (Connection refused); trying again").arg(where));
    // Failing again is no change.
    QVERIFY(clock.step());
    QTRY_VERIFY_WITH_TIMEOUT(clock.scheduled(), kWaitMs);

    QVERIFY(broker.start());
    QVERIFY(clock.step());
    QVERIFY(news.wait(kWaitMs));
    QVERIFY(news.takeFirst().at(0).toString().startsWith("MQTT: connected to " + where + " as "));

    // Stopping the broker must be told as a lost connection followed by a retry.
    broker.stop();
    QVERIFY(news.wait(kWaitMs));
    const QString lost = news.takeFirst().at(0).toString();
    QVERIFY2(lost.startsWith("MQTT: lost the connection to " + where) &&
                 lost.endsWith("; trying again"),
             qPrintable(lost));
    QTRY_VERIFY_WITH_TIMEOUT(clock.scheduled(), kWaitMs);
    QVERIFY(clock.step());
    QTRY_VERIFY_WITH_TIMEOUT(clock.scheduled(), kWaitMs);
    // A retry that fails after the loss is no change, so nothing more is told.
    QCOMPARE(news.count(), 0);
}

void TestMqttPublisher::newestStatePerSlaveAfterTheBrokerReturns() {
    MosquittoBroker broker;
    QVERIFY(broker.start());
    MqttPublisher publisher(settingsFor(broker.port(), QStringLiteral("r")));
    QSignalSpy changes(&publisher, &MqttPublisher::connectedChanged);
    QString error;
    QVERIFY2(publisher.start(error), qPrintable(error));
    QVERIFY(changes.wait(kWaitMs));
    publisher.publishReadings({reading(kSensorA, 20.0), reading(kSensorB, 30.0)}, noComment);
    QCOMPARE(json(retained(broker, "quentaris/r/" + kSensorB + "/state")).value("celsius"),
             QJsonValue(30.0));

    // Any persisted state is out of the picture, so all that the broker shows afterwards must have
    // been sent again by the publisher.
    broker.stop(); // without persistence: the broker forgets every retained message
    QVERIFY(changes.wait(kWaitMs));
    QCOMPARE(changes.constLast().at(0).toBool(), false);
    QVERIFY(!publisher.connected());
    // Three readings while disconnected, at kTimeMs plus 21000, 21500 and 22000 ms; only the
    // newest may end up retained.
    for (double celsius : {21.0, 21.5, 22.0})
        publisher.publishReadings(
            {reading(kSensorA, celsius, ReadingOutcome::Checked, kTimeMs + qint64(celsius * 1000))},
            noComment);

    QVERIFY(broker.start());
    QVERIFY(changes.wait(kWaitMs));
    QCOMPARE(changes.constLast().at(0).toBool(), true);
    const QJsonObject a = json(retained(broker, "quentaris/r/" + kSensorA + "/state"));
    QCOMPARE(a.value("celsius"), QJsonValue(22.0));
    // 22 seconds after kTimeMs: the time of the newest reading, 22.0 times 1000 ms.
    QCOMPARE(a.value("time").toString(), "2026-12-13T08:34:31.250Z");
    // The slave that sent nothing while the broker was away keeps its state too.
    QCOMPARE(json(retained(broker, "quentaris/r/" + kSensorB + "/state")).value("celsius"),
             QJsonValue(30.0));
    // Discovery of a slave that sent nothing during the outage must be sent again too, since the
    // broker forgot it.
    QVERIFY(!retained(broker, "homeassistant/sensor/quentaris_" + kSensorB + "/config").isEmpty());
    QCOMPARE(retained(broker, "quentaris/r/availability"), "online");
}

void TestMqttPublisher::tlsWithTheBrokersCa() {
    MosquittoBroker broker;
    // The TLS listener must be added before start(), and its CA file is handed to the publisher.
    QVERIFY(broker.addTlsListener());
    QVERIFY(broker.start());
    MqttSettings settings = settingsFor(broker.tlsPort(), QStringLiteral("tls"));
    settings.tls = true;
    settings.caFile = broker.caFile();
    MqttPublisher publisher(settings);
    QSignalSpy changes(&publisher, &MqttPublisher::connectedChanged);
    QString error;
    QVERIFY2(publisher.start(error), qPrintable(error));
    QVERIFY(changes.wait(kWaitMs));
    QVERIFY(publisher.connected());
    publisher.publishReadings({reading(kSensorA, 24.0)}, noComment);
    publisher.stop();
    // Read back through the broker's plain listener.
    QCOMPARE(json(retained(broker, "quentaris/tls/" + kSensorA + "/state")).value("celsius"),
             QJsonValue(24.0));
    QCOMPARE(retained(broker, "quentaris/tls/availability"), "offline");
}

// The broker knows one user with one password; each row tries a right, wrong, unknown or missing
// credential.
void TestMqttPublisher::credentials_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("admitted");

    QTest::newRow("right password") << "alice"
                                    << "Corr3ct-Horse" << true;
    QTest::newRow("wrong password") << "alice"
                                    << "Wr0ng-Battery" << false;
    QTest::newRow("unknown user") << "mallory"
                                  << "Corr3ct-Horse" << false;
    QTest::newRow("no password") << "alice"
                                 << "" << false;
}

void TestMqttPublisher::credentials() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, admitted);

    MosquittoBroker broker;
    QVERIFY(broker.addUser(QStringLiteral("alice"), QStringLiteral("Corr3ct-Horse")));
    QVERIFY(broker.start());

    // printed is global, so it is cleared for each row.
    printed.clear();
    // Installed before the publisher exists, so every message it logs is caught.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    MqttSettings settings = settingsFor(broker.port(), QStringLiteral("auth"));
    settings.user = user;
    settings.password = password;
    SteppedRetryClock clock;
    MqttPublisher publisher(settings, &clock);
    QSignalSpy changes(&publisher, &MqttPublisher::connectedChanged);
    QSignalSpy refusals(&publisher, &MqttPublisher::refused);
    QString error;
    const bool started = publisher.start(error);
    const bool answered =
        QTest::qWaitFor([&] { return changes.count() + refusals.count() > 0; }, kWaitMs);
    // Neither a refusal nor a connection asks for a retry.
    const bool retrying = clock.scheduled();
    publisher.stop();
    // The handler is restored and the publisher stopped before any check, because a failing
    // QVERIFY returns early and would skip both.
    qInstallMessageHandler(previous);

    QVERIFY2(started, qPrintable(error));
    QVERIFY(answered);
    QVERIFY(!retrying);
    if (admitted) {
        QCOMPARE(refusals.count(), 0);
        QCOMPARE(changes.count(), 2); // up, and down at stop()
        QCOMPARE(retained(broker, "quentaris/auth/availability"), "offline");
    } else {
        QCOMPARE(changes.count(), 0);
        QCOMPARE(refusals.count(), 1);
        const QString reason = refusals.constFirst().at(0).toString();
        QVERIFY2(reason.contains("not authorised"), qPrintable(reason));
        QVERIFY(reason.contains(user));
        // An empty password is contained in every string, so only a non-empty one is checked.
        if (!password.isEmpty())
            QVERIFY(!reason.contains(password));
        // The log is read after stop(); a single refusal line shows that the publisher made no
        // further attempt after being refused.
        broker.stop();
        QCOMPARE(broker.log().count("disconnected, not authorised"), 1);
    }
    for (const QString& line : printed)
        QVERIFY2(password.isEmpty() || !line.contains(password), "a message shows the password");
}

// Same as a refused credential, but in a child process, so what is checked is everything the child
// printed to stdout and stderr.
void TestMqttPublisher::refusalPrintedByAProcessHidesThePassword() {
    const QString password = QStringLiteral("Wr0ng-Battery");
    MosquittoBroker broker;
    QVERIFY(broker.addUser(QStringLiteral("alice"), QStringLiteral("Corr3ct-Horse")));
    QVERIFY(broker.start());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kPasswordVariable, password);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::number(broker.port()), QStringLiteral("p"),
                 QStringLiteral("alice")});
    QVERIFY(child.waitForFinished(kWaitMs));
    // 3 is the exit code the child's refused handler uses; a timeout or a crash gives something
    // else.
    QCOMPARE(child.exitCode(), 3);
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    QVERIFY2(output.contains("refused: ") && output.contains("not authorised"), output);
    QVERIFY(!output.contains(password.toUtf8()));
}

// Once a connection has been accepted, a later refusal counts as a passing problem: it is retried
// with back-off and told as news, never as refused.
void TestMqttPublisher::refusalAfterAnAcceptedConnectionIsRetried() {
    using namespace std::chrono_literals;
    MosquittoBroker broker;
    QVERIFY(broker.addUser(QStringLiteral("alice"), QStringLiteral("Corr3ct-Horse")));
    QVERIFY(broker.start());
    MqttSettings settings = settingsFor(broker.port(), QStringLiteral("changed"));
    settings.user = QStringLiteral("alice");
    settings.password = QStringLiteral("Corr3ct-Horse");
    SteppedRetryClock clock;
    MqttPublisher publisher(settings, &clock);
    QSignalSpy changes(&publisher, &MqttPublisher::connectedChanged);
    QSignalSpy refusals(&publisher, &MqttPublisher::refused);
    QSignalSpy news(&publisher, &MqttPublisher::news);
    QString error;
    QVERIFY2(publisher.start(error), qPrintable(error));
    QVERIFY(changes.wait(kWaitMs));

    // Her password changes on the broker, which restarts.
    QVERIFY(broker.addUser(QStringLiteral("alice"), QStringLiteral("N3w-Staple")));
    QVERIFY(broker.restart());
    // The restart drops the connection, whose retry is scheduled first; news.clear() then drops
    // whatever was told about the loss.
    QTRY_VERIFY_WITH_TIMEOUT(clock.scheduled(), kWaitMs);
    news.clear();
    // Three stepped retries, each refused and each scheduling the next: together with the first
    // that gives four delays.
    for (int refused = 0; refused < 3; ++refused) {
        QVERIFY(clock.step());
        QTRY_VERIFY_WITH_TIMEOUT(clock.scheduled(), kWaitMs);
    }
    QCOMPARE(refusals.count(), 0);
    // Repeated refusals are told only once.
    QCOMPARE(news.count(), 1);
    const QString told = news.constFirst().at(0).toString();
    QVERIFY2(told.startsWith(QStringLiteral("MQTT: the broker 127.0.0.1:%1 refused the connection "
                                            "as alice: ")
                                 .arg(broker.port())) &&
                 told.contains("not authorised") && told.endsWith("; trying again"),
             qPrintable(told));
    QVERIFY(!told.contains(settings.password));
    // Each retry waits twice as long as the one before.
    QCOMPARE(clock.delays, (QList<RetryClock::Duration>{1s, 2s, 4s, 8s}));

    // Back to the password it has: admitted again.
    QVERIFY(broker.addUser(QStringLiteral("alice"), QStringLiteral("Corr3ct-Horse")));
    QVERIFY(broker.restart());
    // The step runs the 8s retry, which is now admitted.
    QVERIFY(clock.step());
    QTRY_VERIFY_WITH_TIMEOUT(publisher.connected(), kWaitMs);
    QVERIFY(news.constLast().at(0).toString().startsWith(
        QStringLiteral("MQTT: connected to the broker 127.0.0.1:%1 as ").arg(broker.port())));
}

// Two publishers on one bus must each get their own client id, so neither takes over the other's
// connection.
void TestMqttPublisher::publishersOfOneBusKeepTheirConnections() {
    MosquittoBroker broker;
    QVERIFY(broker.start());
    MqttPublisher first(settingsFor(broker.port(), QStringLiteral("raspberrypi-COM1")));
    MqttPublisher second(settingsFor(broker.port(), QStringLiteral("raspberrypi-COM1")));
    QSignalSpy firstNews(&first, &MqttPublisher::news);
    QSignalSpy secondNews(&second, &MqttPublisher::news);
    QString error;
    QVERIFY2(first.start(error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(first.connected(), kWaitMs);
    QVERIFY2(second.start(error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(second.connected(), kWaitMs);
    first.publishReadings({reading(kSensorA, 20.0)}, noComment);
    second.publishReadings({reading(kSensorB, 30.0)}, noComment);
    QCOMPARE(json(retained(broker, "quentaris/raspberrypi-COM1/" + kSensorA + "/state"))
                 .value("celsius"),
             QJsonValue(20.0));
    QCOMPARE(json(retained(broker, "quentaris/raspberrypi-COM1/" + kSensorB + "/state"))
                 .value("celsius"),
             QJsonValue(30.0));
    QVERIFY(first.connected());
    QVERIFY(second.connected());
    first.stop();
    second.stop();
    broker.stop();
    QVERIFY2(!broker.log().contains("already connected"), broker.log().constData());
    // Each says who it is: two ids.
    QCOMPARE(firstNews.count(), 1);
    QCOMPARE(secondNews.count(), 1);
    // The text after " as " in the connected news is the client id.
    const QString firstId = firstNews.constFirst().at(0).toString().section(" as ", 1);
    QVERIFY2(firstId.startsWith("quentaris-raspberrypi-COM1-"), qPrintable(firstId));
    QVERIFY(firstId != secondNews.constFirst().at(0).toString().section(" as ", 1));
}

void TestMqttPublisher::connectionsDroppedAgainAndAgainAreTold() {
    using namespace std::chrono_literals;
    // Two publishers with one client id, as two programs without unique ids had: each connection
    // takes the other's away.
    MosquittoBroker broker;
    QVERIFY(broker.start());
    MqttSettings settings = settingsFor(broker.port(), QStringLiteral("twin"));
    settings.clientId = QStringLiteral("quentaris-twin");
    SteppedRetryClock clock;
    SteppedRetryClock otherClock;
    MqttPublisher publisher(settings, &clock);
    MqttPublisher other(settings, &otherClock);
    QSignalSpy news(&publisher, &MqttPublisher::news);
    QString error;
    QVERIFY2(publisher.start(error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(publisher.connected(), kWaitMs);
    // The other connecting must drop the publisher, which then schedules a retry.
    const auto otherTakesOver = [&] {
        return QTest::qWaitFor(
            [&] { return other.connected() && !publisher.connected() && clock.scheduled(); },
            kWaitMs);
    };
    // Steps the publisher's retry and waits until it in turn has dropped the other, whose retry is
    // then scheduled.
    const auto publisherTakesOver = [&] {
        return clock.step() && QTest::qWaitFor(
                                   [&] {
                                       return publisher.connected() && !other.connected() &&
                                              otherClock.scheduled();
                                   },
                                   kWaitMs);
    };
    QVERIFY2(other.start(error), qPrintable(error));
    QVERIFY(otherTakesOver());
    // Three more rounds after the first takeover, so the publisher is dropped four times in all.
    for (int drop = 2; drop <= 4; ++drop) {
        QVERIFY(publisherTakesOver());
        QVERIFY(otherClock.step());
        QVERIFY(otherTakesOver());
    }
    // Dropped soon after each acceptance: the back-off grew all along.
    QCOMPARE(clock.delays, (QList<RetryClock::Duration>{1s, 2s, 4s, 8s}));

    // The other goes; a connection that holds for two minutes is steady again.
    other.stop();
    // This step uses the last delay, 8s, and the publisher connects without anyone taking over.
    QVERIFY(clock.step());
    QTRY_VERIFY_WITH_TIMEOUT(publisher.connected(), kWaitMs);
    // Two stepped minutes pass on the publisher's clock before it publishes again.
    clock.advance(2min);
    publisher.publishReadings({reading(kSensorA, 20.0)}, noComment);

    const QString where = QStringLiteral("the broker 127.0.0.1:%1").arg(broker.port());
    QStringList told;
    for (const QList<QVariant>& line : news)
        told.append(line.at(0).toString());
    // Seven lines: the first connection with its id, two losses each with a reconnection, then one
    // "keeps dropping" line in place of further losses, and finally "holds again".
    QCOMPARE(told.size(), 7);
    const QStringList starts{"MQTT: connected to " + where + " as quentaris-twin",
                             "MQTT: lost the connection to " + where,
                             "MQTT: connected to " + where,
                             "MQTT: lost the connection to " + where,
                             "MQTT: connected to " + where,
                             "MQTT: " + where + " keeps dropping the connection",
                             "MQTT: the connection to " + where + " holds again"};
    for (int i = 0; i < starts.size(); ++i)
        QVERIFY2(told[i].startsWith(starts[i]), qPrintable(told.join('\n')));
    // The line about repeated drops must suggest a second client with the same id, naming it.
    QVERIFY2(told[5].contains("another client with the id quentaris-twin?"), qPrintable(told[5]));
}

// The same program runs either the tests or, with --child, one child publisher for the tests that
// need a separate process.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 4 && arguments.at(1) == QLatin1String("--child"))
        return runChild(arguments);
    TestMqttPublisher test;
    // argc and argv go on to QTest, so its usual command-line options still choose tests and
    // output.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mqtt_publisher.moc"
