#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"

namespace quentaris::cli {

int runCheck(const CliOptions& options) {
    CliStation cli(options);
    cli.loadConfiguration();
    if (const int opened = cli.openPort(); opened != kOk)
        return opened;
    if (const int checked = cli.checkBus(); checked != kOk)
        return checked;
    const int number = cli.port().portNumber();
    RecordWriter out(options.format,
                     {QStringLiteral("port"), QStringLiteral("device"), QStringLiteral("state")});
    out.write({number, cli.devicePath(number), QStringLiteral("ready")});
    out.flush();
    return kOk;
}

} // namespace quentaris::cli
