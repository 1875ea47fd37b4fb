#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/EndSignals.h"
#include "cli/ExitCode.h"
#include "cli/MqttOptions.h"
#include "cli/ReadingPrinter.h"
#include "cli/ServedBus.h"
#include "cli/SlaveSelection.h"
#include "export/MqttSwitching.h"
#include "history/MeasuringCycle.h"
#include "history/MeasuringSeries.h"
#include "owserver/SeriesReadings.h"
#include "registry/UnshownListRenderer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

namespace quentaris::cli {

namespace {

// "<host>-COM<n>", or "<host>-<device name>" for a device given by its path.
QString defaultBusName(const CliOptions& options, int portNumber) {
    const QString bus = options.device.isEmpty() ? QStringLiteral("COM%1").arg(portNumber)
                                                 : QFileInfo(options.device).fileName();
    return QSysInfo::machineHostName() + QLatin1Char('-') + bus;
}

} // namespace

int runWatch(const CliOptions& options) {
    CliStation cli(options);
    if (const int ready = cli.openCheckedBus(); ready != kOk)
        return ready;
    if (const int chosen = chooseSlaves(cli, options.romIds); chosen != kOk)
        return chosen;
    Station& station = cli.station();
    if (const int shortest = shortestIntervalSeconds(station.table);
        options.intervalSeconds < shortest) {
        tellError(QStringLiteral("these slaves need an interval of at least %1 s").arg(shortest));
        return kUsage;
    }

    std::unique_ptr<MqttPublisher> publisher;
    if (!options.mqttUrl.isEmpty()) {
        QString error;
        const std::optional<MqttSettings> settings =
            mqttSettingsOf(options, defaultBusName(options, cli.port().portNumber()), error);
        if (!settings) {
            tellError(error);
            return kUsage;
        }
        publisher = std::make_unique<MqttPublisher>(*settings);
        // The journal of a service shows what the broker's users see.
        QObject::connect(publisher.get(), &MqttPublisher::news, &tellError);
        if (!publisher->start(error)) {
            tellError(error);
            return kMqttRefused;
        }
    }

    EndSignals endSignals;
    if (!endSignals.install()) {
        tellError(QStringLiteral("cannot watch SIGINT and SIGTERM"));
        return kUsage;
    }

    UnshownListRenderer list;
    MeasuringSeries series(station, list, cli.logPath());
    std::unique_ptr<owserver::OwServer> server;
    if (options.owserver) {
        server = serveBus(cli, options);
        if (!server)
            return kListenFailed;
        owserver::answerFromSeries(*server, series);
        tellError(QStringLiteral("serving owserver's clients on %1").arg(server->address().text()));
    }
    ReadingPrinter printer(options.format, cli);
    int exitCode = kOk;
    bool ending = false;
    // The transaction under way fails at once, every wait ends and the cycle running is not
    // logged; what was committed stays.
    const auto end = [&](int code) {
        if (ending)
            return;
        ending = true;
        exitCode = code;
        station.link.requestEnd();
        QCoreApplication::quit();
    };
    const auto commentOf = [&cli](const QString& romId) { return cli.commentOf(romId); };

    QObject::connect(&endSignals, &EndSignals::arrived, [&] { end(kOk); });
    QObject::connect(&series, &MeasuringSeries::troubleBegan, &tellError);
    QObject::connect(&series, &MeasuringSeries::troubleEnded, &tellError);
    QObject::connect(&series, &MeasuringSeries::stoppedByLog, &tellError);
    QObject::connect(&series, &MeasuringSeries::cycleLogged,
                     [&](qint64, const QList<Reading>& readings) {
                         // Published first: a reader of the output then knows the broker has been
                         // handed them.
                         if (publisher)
                             publisher->publishReadings(readings, commentOf);
                         printer.print(readings);
                     });
    // The series ends by itself only when its log cannot be written; it has told why.
    QObject::connect(&series, &MeasuringSeries::runningChanged, [&](bool running) {
        if (!running)
            end(kFileError);
    });
    std::unique_ptr<MqttSwitching> switching;
    if (publisher) {
        QObject::connect(publisher.get(), &MqttPublisher::refused, [&](const QString& reason) {
            tellError(QStringLiteral("the MQTT broker refused: %1").arg(reason));
            end(kMqttRefused);
        });
        if (options.writable) {
            switching = std::make_unique<MqttSwitching>(station, *publisher);
            QObject::connect(switching.get(), &MqttSwitching::news, &tellError);
        }
    }

    // The first cycle runs within start(): an end asked for meanwhile makes it fail too.
    if (series.start(options.intervalSeconds))
        QCoreApplication::exec();
    else if (!ending)
        exitCode = kFileError;
    series.stop();
    if (server)
        server->close();
    if (publisher)
        publisher->stop();
    return exitCode;
}

} // namespace quentaris::cli
