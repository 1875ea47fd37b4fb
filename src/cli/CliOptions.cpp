#include "cli/CliOptions.h"

#include "registry/DataFolder.h"
#include "rom/RomIdText.h"
#include "sensors/SensorSettings.h"
#include "switches/Ds2408Switch.h"
#include "switches/Ds2413Switch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace quentaris::cli {

namespace {

const QHash<QString, Command> kCommands{
    {QStringLiteral("ports"), Command::Ports},
    {QStringLiteral("check"), Command::Check},
    {QStringLiteral("search"), Command::Search},
    {QStringLiteral("measure"), Command::Measure},
    {QStringLiteral("watch"), Command::Watch},
    {QStringLiteral("export"), Command::Export},
    {QStringLiteral("configure"), Command::Configure},
    {QStringLiteral("alarms"), Command::Alarms},
    {QStringLiteral("serve"), Command::Serve},
    {QStringLiteral("switch"), Command::Switch},
};

const QHash<QString, OutputFormat> kFormats{{QStringLiteral("text"), OutputFormat::Text},
                                            {QStringLiteral("csv"), OutputFormat::Csv},
                                            {QStringLiteral("json"), OutputFormat::Json}};

const char kDescription[] = R"(Works a 1-Wire bus behind the Quentaris bus interface.

Commands:
  ports                 each port number 1-16, its device, whether an interface answers
                        and at which rate
  check                 the bus check: port, interface, line, presence
  search [--save] [--order]
                        the slaves on the bus, with family and ROM id check; --order puts
                        the DS28EA00s first, in their order along the cable
  measure [ROMID...]    one measuring cycle: the ids given, else those of QUENTARIS.ini,
                        else those a search finds
  watch --interval S    a measuring series logged to QUENTARIS.sqlite until SIGINT/SIGTERM,
                        slaves chosen as by measure; --mqtt URL publishes every cycle,
                        --owserver [ADDR:]PORT also serves the bus to owserver's clients;
                        --writable lets MQTT's commands switch the DS2413s' and DS2408s'
                        outputs and owserver's clients write as serve --writable
  serve [--listen [ADDR:]PORT] [--writable]
                        serves the bus to owserver's clients (owread, owhttpd, Home
                        Assistant...) on 127.0.0.1:4304 until SIGINT/SIGTERM; read-only
                        unless --writable
  export                the log as CSV
  configure ROMID... [--resolution 9..12] [--th C] [--tl C]
                        writes the settings to each sensor, reads them back and copies them
                        to its EEPROM; what is not given keeps the sensor's own value
  configure ROMID... --humidity on|off
                        whether each DS2438 gives a humidity (off: a voltage alone on VAD);
                        kept in QUENTARIS-SPANNUNG.txt, nothing is sent to the bus
  alarms                converts, then lists the sensors in alarm (T >= TH or T <= TL)
  switch ROMID PIO on|off
                        switches an output of a DS2413 (PIO A or B) or a DS2408 (PIO 0
                        to 7; on: its transistor pulls the pin low), the others left as
                        they are; done only when the device confirms and its state read
                        back shows it

Exit codes:
  0 ok                  1 usage               2 port cannot be opened
  3 port in use         4 interface silent    5 line shorted
  6 no presence pulse   7 a reading failed its check, gave no answer or a power-on value
  8 log or file error   9 MQTT broker refused at the start, or MQTT settings unusable
  10 a sensor did not take the settings (read back otherwise: a clone?) or could not be
     read back
  11 the owserver address cannot be listened on (in use by another program, no such
     address)
  12 a slave came or went during the search: nothing listed or saved; search again
  switch: 10 the device did not take the state, 7 no state of it passed its check

The MQTT password comes from --mqtt-password-file or QUENTARIS_MQTT_PASSWORD, never from the
command line.)";

// The commands each option belongs to; options missing here belong to all.
QHash<QString, QSet<Command>> optionCommands() {
    const QSet<Command> watch{Command::Watch};
    const QSet<Command> exportOnly{Command::Export};
    const QSet<Command> configure{Command::Configure};
    return {
        {QStringLiteral("resolution"), configure},
        {QStringLiteral("th"), configure},
        {QStringLiteral("tl"), configure},
        {QStringLiteral("humidity"), configure},
        {QStringLiteral("save"), {Command::Search}},
        {QStringLiteral("order"), {Command::Search}},
        {QStringLiteral("interval"), watch},
        {QStringLiteral("owserver"), watch},
        {QStringLiteral("listen"), {Command::Serve}},
        {QStringLiteral("writable"), {Command::Serve, Command::Watch}},
        {QStringLiteral("mqtt"), watch},
        {QStringLiteral("name"), watch},
        {QStringLiteral("mqtt-user"), watch},
        {QStringLiteral("mqtt-password-file"), watch},
        {QStringLiteral("mqtt-cafile"), watch},
        {QStringLiteral("since"), exportOnly},
        {QStringLiteral("until"), exportOnly},
        {QStringLiteral("output"), exportOnly},
        {QStringLiteral("port"),
         {Command::Ports, Command::Check, Command::Search, Command::Measure, Command::Watch,
          Command::Configure, Command::Alarms, Command::Serve, Command::Switch}},
        {QStringLiteral("interface"),
         {Command::Check, Command::Search, Command::Measure, Command::Watch, Command::Configure,
          Command::Alarms, Command::Serve, Command::Switch}},
        {QStringLiteral("device"),
         {Command::Check, Command::Search, Command::Measure, Command::Watch, Command::Configure,
          Command::Alarms, Command::Serve, Command::Switch}},
        {QStringLiteral("baud"),
         {Command::Ports, Command::Check, Command::Search, Command::Measure, Command::Watch,
          Command::Configure, Command::Alarms, Command::Serve, Command::Switch}},
    };
}

std::optional<qint64> isoTime(const QString& text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

ParsedArguments usageError(const QString& text) {
    ParsedArguments parsed;
    parsed.outcome = ParsedArguments::Outcome::UsageError;
    parsed.text = text;
    return parsed;
}

} // namespace

ParsedArguments parseArguments(const QStringList& arguments, const QString& programFolder) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("ports, check, search, measure, watch, export, configure, alarms, serve or "
                       "switch"));
    parser.addPositionalArgument(QStringLiteral("ROMID"),
                                 QStringLiteral("measure, watch, configure: ROM ids"),
                                 QStringLiteral("[ROMID...]"));
    const QCommandLineOption folder(
        QStringLiteral("folder"),
        QStringLiteral("Where QUENTARIS.ini, SLAVES/, QUENTARIS.sqlite and ports/ live (default: "
                       "the program's folder when writable and not installed, else "
                       "~/.local/share/quentaris)."),
        QStringLiteral("dir"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port number 1-16 (default: QUENTARIS.ini's)."),
                                  QStringLiteral("n"));
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("The serial device's path, instead of a port."),
                                    QStringLiteral("path"));
    const QCommandLineOption interfaceKind(
        QStringLiteral("interface"),
        QStringLiteral("The kind of interface: quentaris or ds2480b (default: QUENTARIS.ini's)."),
        QStringLiteral("kind"));
    const QCommandLineOption baud(
        QStringLiteral("baud"),
        QStringLiteral("The fastest rate a DS2480B is switched to once found at 9600: 9600, "
                       "19200, 57600 or 115200 (default; a line that does not carry it stays at "
                       "9600)."),
        QStringLiteral("rate"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("Output: text, csv or json (JSON Lines)."),
                                    QStringLiteral("format"), QStringLiteral("text"));
    const QCommandLineOption save(QStringLiteral("save"),
                                  QStringLiteral("search: save the slaves to QUENTARIS.ini."));
    const QCommandLineOption order(
        QStringLiteral("order"),
        QStringLiteral("search: the DS28EA00s' order along the cable (their chain), 1 for the "
                       "first, and their records first in that order."));
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("watch: seconds between cycles."),
                                      QStringLiteral("seconds"));
    const QCommandLineOption mqtt(QStringLiteral("mqtt"),
                                  QStringLiteral("watch: publish to mqtt[s]://[user@]host[:port]."),
                                  QStringLiteral("url"));
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("watch: the bus's MQTT name (default: "
                                                 "<hostname>-COM<n>)."),
                                  QStringLiteral("bus"));
    const QCommandLineOption mqttUser(QStringLiteral("mqtt-user"),
                                      QStringLiteral("watch: the broker's user."),
                                      QStringLiteral("user"));
    const QCommandLineOption mqttPasswordFile(
        QStringLiteral("mqtt-password-file"),
        QStringLiteral("watch: a file whose first line is the broker's password."),
        QStringLiteral("file"));
    const QCommandLineOption mqttCaFile(QStringLiteral("mqtt-cafile"),
                                        QStringLiteral("watch: the CA certificate for mqtts://."),
                                        QStringLiteral("file"));
    const QCommandLineOption owserverPort(
        QStringLiteral("owserver"),
        QStringLiteral("watch: also serve the bus to owserver's clients on [ADDR:]PORT "
                       "(ADDR 127.0.0.1 unless given)."),
        QStringLiteral("[addr:]port"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("serve: listen on [ADDR:]PORT (default "
                                                   "127.0.0.1:4304; ADDR * for every address)."),
                                    QStringLiteral("[addr:]port"));
    const QCommandLineOption writable(
        QStringLiteral("writable"),
        QStringLiteral("serve, watch --owserver: take writes of templow, temphigh, tempres, "
                       "PIO.* and /simultaneous/temperature (refused without); watch --mqtt: "
                       "switch the outputs of DS2413s and DS2408s on commands (ON or OFF on "
                       "quentaris/<bus>/<ROM id>/PIO.<n>/set)."));
    const QCommandLineOption since(QStringLiteral("since"),
                                   QStringLiteral("export: from this ISO 8601 time on."),
                                   QStringLiteral("time"));
    const QCommandLineOption until(QStringLiteral("until"),
                                   QStringLiteral("export: up to this ISO 8601 time."),
                                   QStringLiteral("time"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("export: write to this file, not stdout."),
                                    QStringLiteral("file"));
    const QCommandLineOption resolution(
        QStringLiteral("resolution"),
        QStringLiteral(
            "configure: 9 to 12 bits (DS18B20, DS1822, DS28EA00; a DS18S20 has a fixed one)."),
        QStringLiteral("bits"));
    const QCommandLineOption alarmHigh(QStringLiteral("th"),
                                       QStringLiteral("configure: upper alarm limit, whole "
                                                      "degrees Celsius -55 to 125."),
                                       QStringLiteral("C"));
    const QCommandLineOption alarmLow(QStringLiteral("tl"),
                                      QStringLiteral("configure: lower alarm limit, whole degrees "
                                                     "Celsius -55 to 125, not above TH."),
                                      QStringLiteral("C"));
    const QCommandLineOption humidity(
        QStringLiteral("humidity"),
        QStringLiteral("configure: on or off, whether a DS2438 gives a humidity (off for a "
                       "voltage alone on VAD)."),
        QStringLiteral("on|off"));
    parser.addOptions(
        {folder, port,  device,   interfaceKind,    baud,       format,       save,     interval,
         mqtt,   name,  mqttUser, mqttPasswordFile, mqttCaFile, owserverPort, listen,   writable,
         since,  until, output,   resolution,       alarmHigh,  alarmLow,     humidity, order});

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help))
        return {ParsedArguments::Outcome::Help, {}, parser.helpText()};
    if (parser.isSet(version))
        return {ParsedArguments::Outcome::Version,
                {},
                QStringLiteral("quentaris-cli ") + QCoreApplication::applicationVersion()};

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(QStringLiteral("no command given; see --help"));
    const QString commandName = positional.takeFirst();
    if (!kCommands.contains(commandName))
        return usageError(QStringLiteral("unknown command \"%1\"; see --help").arg(commandName));

    CliOptions options;
    options.command = kCommands.value(commandName);
    const QHash<QString, QSet<Command>> belongs = optionCommands();
    for (const QString& option : parser.optionNames()) {
        const auto owners = belongs.constFind(option);
        if (owners != belongs.cend() && !owners->contains(options.command))
            return usageError(QStringLiteral("--%1 does not go with %2").arg(option, commandName));
    }

    if (options.command == Command::Switch) {
        // ROMID, the channel and the state; the id goes through the check below.
        if (positional.size() != 3)
            return usageError(QStringLiteral("switch needs ROMID PIO on|off"));
        const QString& romId = positional[0];
        const QString channel = positional[1].toUpper();
        const QString state = positional[2].toLower();
        if (state != QLatin1String("on") && state != QLatin1String("off"))
            return usageError(QStringLiteral("\"%1\" is neither on nor off").arg(positional[2]));
        options.switchOn = state == QLatin1String("on");
        // The family names the outputs; an id that is none goes to the check below.
        if (isDs2413(romId)) {
            if (channel != QLatin1String("A") && channel != QLatin1String("B"))
                return usageError(
                    QStringLiteral("\"%1\" is no output of a DS2413 (A or B)").arg(positional[1]));
            options.switchChannel = channel == QLatin1String("A") ? 0 : 1;
        } else if (isDs2408(romId)) {
            bool number = false;
            options.switchChannel = channel.toInt(&number);
            if (!number || channel.size() != 1 || options.switchChannel < 0 ||
                options.switchChannel >= kDs2408Channels)
                return usageError(
                    QStringLiteral("\"%1\" is no output of a DS2408 (0 to 7)").arg(positional[1]));
        } else if (romCodeOf(romId)) {
            return usageError(
                QStringLiteral("%1 is no DS2413 (family 3A) or DS2408 (family 29)").arg(romId));
        }
        positional = positional.mid(0, 1);
    }
    if (!positional.isEmpty() && options.command != Command::Measure &&
        options.command != Command::Watch && options.command != Command::Configure &&
        options.command != Command::Switch)
        return usageError(QStringLiteral("%1 takes no arguments").arg(commandName));
    if (positional.isEmpty() && options.command == Command::Configure)
        return usageError(QStringLiteral("configure needs the ROM ids of the sensors"));
    for (const QString& romId : positional) {
        if (!romCodeOf(romId))
            return usageError(QStringLiteral("\"%1\" is no ROM id of 16 hex digits").arg(romId));
        options.romIds << romId.toUpper();
    }

    options.folder = chooseDataFolder(programFolder, parser.value(folder),
                                      QStringLiteral(QUENTARIS_INSTALL_BINDIR));
    if (!QFileInfo(options.folder).isDir())
        return usageError(QStringLiteral("no folder %1").arg(options.folder));

    if (parser.isSet(port) && parser.isSet(device))
        return usageError(QStringLiteral("--port and --device exclude each other"));
    if (parser.isSet(port)) {
        bool ok = false;
        const int number = parser.value(port).toInt(&ok);
        if (!ok || number < 1)
            return usageError(QStringLiteral("--port takes a number from 1"));
        options.port = number;
    }
    options.device = parser.value(device);
    if (parser.isSet(interfaceKind)) {
        options.interfaceKind = interfaceKindOfName(parser.value(interfaceKind));
        if (!options.interfaceKind)
            return usageError(QStringLiteral("--interface takes quentaris or ds2480b"));
    }

    if (parser.isSet(baud)) {
        bool ok = false;
        options.fastestBaudRate = parser.value(baud).toInt(&ok);
        if (!ok || !ds2480b::valueOfBaudRate(options.fastestBaudRate))
            return usageError(QStringLiteral("--baud takes 9600, 19200, 57600 or 115200"));
    }

    if (!kFormats.contains(parser.value(format)))
        return usageError(QStringLiteral("--format takes text, csv or json"));
    options.format = kFormats.value(parser.value(format));
    if (options.command == Command::Export && options.format != OutputFormat::Csv &&
        parser.isSet(format))
        return usageError(QStringLiteral("export writes CSV only"));

    options.save = parser.isSet(save);
    options.order = parser.isSet(order);

    if (options.command == Command::Watch) {
        bool ok = false;
        options.intervalSeconds = parser.value(interval).toInt(&ok);
        if (!ok || options.intervalSeconds < 1)
            return usageError(QStringLiteral("watch needs --interval with whole seconds from 1"));
    }
    if (!parser.isSet(mqtt)) {
        for (const QCommandLineOption* mqttOnly :
             {&name, &mqttUser, &mqttPasswordFile, &mqttCaFile}) {
            if (parser.isSet(*mqttOnly))
                return usageError(
                    QStringLiteral("--%1 needs --mqtt").arg(mqttOnly->names().constFirst()));
        }
    }
    for (const QCommandLineOption* address : {&owserverPort, &listen}) {
        if (!parser.isSet(*address))
            continue;
        QString error;
        options.owserver = owserver::parseListenAddress(parser.value(*address), error);
        if (!options.owserver)
            return usageError(QStringLiteral("--%1: %2").arg(address->names().constFirst(), error));
    }
    if (options.command == Command::Serve && !options.owserver)
        options.owserver = owserver::ListenAddress();
    options.writable = parser.isSet(writable);
    if (options.command == Command::Watch && options.writable && !parser.isSet(mqtt) &&
        !options.owserver)
        return usageError(QStringLiteral("--writable needs --mqtt or --owserver"));
    options.mqttUrl = parser.value(mqtt);
    options.busName = parser.value(name);
    options.mqttUser = parser.value(mqttUser);
    options.mqttPasswordFile = parser.value(mqttPasswordFile);
    options.mqttCaFile = parser.value(mqttCaFile);

    for (const auto& [option, target] :
         {std::pair{&since, &options.sinceMs}, std::pair{&until, &options.untilMs}}) {
        if (!parser.isSet(*option))
            continue;
        *target = isoTime(parser.value(*option));
        if (!*target)
            return usageError(QStringLiteral("--%1 takes an ISO 8601 time, e.g. "
                                             "2024-05-01T12:00:00+02:00")
                                  .arg(option->names().constFirst()));
    }
    options.output = parser.value(output);

    const struct {
        const QCommandLineOption& option;
        std::optional<int>& target;
        int lowest;
        int highest;
    } settings[] = {{resolution, options.resolution, kLowestResolution, kHighestResolution},
                    {alarmHigh, options.alarmHigh, kLowestAlarmLimit, kHighestAlarmLimit},
                    {alarmLow, options.alarmLow, kLowestAlarmLimit, kHighestAlarmLimit}};
    for (const auto& [option, target, lowest, highest] : settings) {
        if (!parser.isSet(option))
            continue;
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        if (!ok || value < lowest || value > highest)
            return usageError(QStringLiteral("--%1 takes a whole number from %2 to %3")
                                  .arg(option.names().constFirst())
                                  .arg(lowest)
                                  .arg(highest));
        target = value;
    }
    if (parser.isSet(humidity)) {
        const QString value = parser.value(humidity);
        if (value != QLatin1String("on") && value != QLatin1String("off"))
            return usageError(QStringLiteral("--humidity takes on or off"));
        options.humidity = value == QLatin1String("on");
        // A DS2438's setting and a thermometer's are never meant for the same slaves.
        if (options.resolution || options.alarmHigh || options.alarmLow)
            return usageError(
                QStringLiteral("--humidity goes without --resolution, --th and --tl"));
    }
    if (options.command == Command::Configure && !options.resolution && !options.alarmHigh &&
        !options.alarmLow && !options.humidity)
        return usageError(QStringLiteral("configure needs --resolution, --th, --tl or --humidity"));

    return {ParsedArguments::Outcome::Run, options, {}};
}

} // namespace quentaris::cli
