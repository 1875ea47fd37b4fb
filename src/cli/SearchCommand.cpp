#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/SlaveSelection.h"
#include "registry/ConfigFile.h"
#include "rom/FamilyTable.h"
#include "rom/RomIdText.h"

namespace quentaris::cli {

int runSearch(const CliOptions& options) {
    CliStation cli(options);
    cli.loadConfiguration();
    if (const int opened = cli.openPort(); opened != kOk)
        return opened;
    if (const int checked = cli.checkBus(); checked != kOk)
        return checked;
    if (const int searched = searchSlaves(cli); searched != kOk)
        return searched;

    const SlaveTable& table = cli.station().table;
    RecordWriter out(options.format, {QStringLiteral("rom_id"), QStringLiteral("family"),
                                      QStringLiteral("id_check")});
    for (int row = 0; row < SlaveTable::kRowCount && table.inUse(row); ++row) {
        const QString& romId = table.SLAVE_ROM[row];
        out.write(
            {romId, FAMILY_TEXT(romId),
             romIdPassesCheck(romId) ? QStringLiteral("checked") : QStringLiteral("damaged")});
    }
    out.flush();
    if (options.save && !SAVE_CONFIG(cli.station(), cli.folder()))
        return kFileError;
    return kOk;
}

} // namespace quentaris::cli
