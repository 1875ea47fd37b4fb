#include "history/SeriesSettings.h"

#include <QCommandLineParser>

namespace quentaris {

QString historyLogPath(const QString& programFolder) {
    return programFolder + QStringLiteral("/QUENTARIS.sqlite");
}

std::optional<ProgramOptions> parseProgramOptions(const QStringList& arguments, QString& error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Quentaris: 1-Wire-Bus mit DS18x20-Temperatursensoren"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption interval(
        QStringLiteral("interval"),
        QStringLiteral("Voreingestelltes Intervall einer Messreihe in Sekunden (1 bis %1)")
            .arg(kLongestIntervalSeconds),
        QStringLiteral("S"), QString::number(kDefaultIntervalSeconds));
    parser.addOption(interval);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption folder(
        QStringLiteral("folder"),
        QStringLiteral("Ordner für QUENTARIS.ini, SLAVES/, QUENTARIS.sqlite und ports/ (sonst der "
                       "Programmordner, wenn beschreibbar und nicht installiert, sonst "
                       "~/.local/share/quentaris)"),
        QStringLiteral("DIR"));
    parser.addOption(folder);
    const QCommandLineOption interfaceKind(
        QStringLiteral("interface"),
        QStringLiteral("Art des Interfaces: quentaris oder ds2480b (sonst die aus QUENTARIS.ini)"),
        QStringLiteral("KIND"));
    parser.addOption(interfaceKind);
    const QCommandLineOption interfaceBaud(
        QStringLiteral("interface-baud"),
        QStringLiteral("Schnellste Rate, auf die ein DS2480B nach dem Erkennen mit 9600 Baud "
                       "geschaltet wird: 9600, 19200, 57600 oder 115200 (Voreinstellung; eine "
                       "Leitung, die sie nicht trägt, bleibt bei 9600)"),
        QStringLiteral("RATE"));
    parser.addOption(interfaceBaud);
    const QCommandLineOption owserver(
        QStringLiteral("owserver"),
        QStringLiteral(
            "Stellt den Bus gleich beim Start den owserver-Programmen bereit, nur lesend, "
            "auf [ADDR:]PORT (ADDR 127.0.0.1, wenn nicht gegeben)"),
        QStringLiteral("[ADDR:]PORT"));
    parser.addOption(owserver);
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    ProgramOptions options;
    if (parser.isSet(help)) {
        options.help = parser.helpText();
        return options;
    }
    options.version = parser.isSet(version);
    options.folder = parser.value(folder);
    options.owserver = parser.value(owserver);
    if (parser.isSet(interfaceKind)) {
        options.interfaceKind = interfaceKindOfName(parser.value(interfaceKind));
        if (!options.interfaceKind) {
            error = QStringLiteral("--interface %1: erwartet quentaris oder ds2480b")
                        .arg(parser.value(interfaceKind));
            return std::nullopt;
        }
    }
    if (parser.isSet(interfaceBaud)) {
        bool rate = false;
        options.interfaceBaudRate = parser.value(interfaceBaud).toInt(&rate);
        if (!rate || !ds2480b::valueOfBaudRate(options.interfaceBaudRate)) {
            error = QStringLiteral("--interface-baud %1: erwartet 9600, 19200, 57600 oder 115200")
                        .arg(parser.value(interfaceBaud));
            return std::nullopt;
        }
    }
    bool number = false;
    const QString text = parser.value(interval);
    options.intervalSeconds = text.toInt(&number);
    if (!number || options.intervalSeconds < 1 ||
        options.intervalSeconds > kLongestIntervalSeconds) {
        error = QStringLiteral("--interval %1: erwartet ganze Sekunden von 1 bis %2")
                    .arg(text)
                    .arg(kLongestIntervalSeconds);
        return std::nullopt;
    }
    return options;
}

QString seriesCaption(bool running, int intervalSeconds) {
    return running ? QStringLiteral("  Messreihe alle %1 s").arg(intervalSeconds) : QString();
}

} // namespace quentaris
