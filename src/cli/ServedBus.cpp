#include "cli/ServedBus.h"

#include "cli/CliStation.h"
#include "cli/RecordWriter.h"
#include "cli/StderrMessages.h"

namespace quentaris::cli {

std::unique_ptr<owserver::OwServer> serveBus(CliStation& cli, const CliOptions& options) {
    Station& station = cli.station();
    auto server = std::make_unique<owserver::OwServer>(station, station.messages, options.writable);
    QString error;
    if (!server->listen(*options.owserver, error)) {
        tellError(error);
        return nullptr;
    }
    RecordWriter out(options.format, {QStringLiteral("owserver"), QStringLiteral("writable")});
    out.write({server->address().text(), options.writable});
    out.flush();
    return server;
}

} // namespace quentaris::cli
