#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/EndSignals.h"
#include "cli/ExitCode.h"
#include "cli/RecordWriter.h"
#include "cli/ServedBus.h"
#include "cli/StderrMessages.h"

#include <QCoreApplication>

namespace quentaris::cli {

int runServe(const CliOptions& options) {
    CliStation cli(options);
    if (const int ready = cli.openCheckedBus(); ready != kOk)
        return ready;
    EndSignals endSignals;
    if (!endSignals.install()) {
        tellError(QStringLiteral("cannot watch SIGINT and SIGTERM"));
        return kUsage;
    }
    const std::unique_ptr<owserver::OwServer> server = serveBus(cli, options);
    if (!server)
        return kListenFailed;
    // Where it listens is the command's data: with port 0, the system chose it.
    RecordWriter out(options.format, {QStringLiteral("owserver"), QStringLiteral("writable")});
    out.write({server->address().text(), options.writable});
    out.flush();
    // The transaction under way fails at once and every wait ends; waiting clients are dropped.
    QObject::connect(&endSignals, &EndSignals::arrived, [&cli] {
        cli.station().link.requestEnd();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    server->close();
    return kOk;
}

} // namespace quentaris::cli
