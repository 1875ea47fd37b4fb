#include "cli/ServedBus.h"

#include "cli/CliStation.h"
#include "cli/StderrMessages.h"

namespace quentaris::cli {

std::unique_ptr<owserver::OwServer> serveBus(CliStation& cli, const CliOptions& options) {
    Station& station = cli.station();
    auto server = std::make_unique<owserver::OwServer>(station, station.messages, options.writable);
    if (!server->listen(*options.owserver)) {
        tellError(server->listenErrorText(*options.owserver));
        return nullptr;
    }
    return server;
}

} // namespace quentaris::cli
