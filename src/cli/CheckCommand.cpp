#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"

namespace quentaris::cli {

int runCheck(const CliOptions& options) {
    CliStation cli(options);
    if (const int ready = cli.openCheckedBus(); ready != kOk)
        return ready;
    const int number = cli.port().portNumber();
    RecordWriter out(options.format,
                     {QStringLiteral("port"), QStringLiteral("device"), QStringLiteral("state")});
    out.write({number, cli.devicePath(number), QStringLiteral("ready")});
    out.flush();
    return kOk;
}

} // namespace quentaris::cli
