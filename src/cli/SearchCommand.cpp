#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/SensorDetails.h"
#include "cli/SlaveSelection.h"
#include "registry/ConfigFile.h"
#include "rom/FamilyTable.h"
#include "rom/RomIdText.h"

namespace quentaris::cli {

int runSearch(const CliOptions& options) {
    CliStation cli(options);
    if (const int ready = cli.openCheckedBus(); ready != kOk)
        return ready;
    if (const int searched = searchSlaves(cli); searched != kOk)
        return searched;

    readSensorDetails(cli.station(), true);
    const SlaveTable& table = cli.station().table;
    RecordWriter out(options.format, {QStringLiteral("rom_id"), QStringLiteral("family"),
                                      QStringLiteral("id_check"), QStringLiteral("resolution"),
                                      QStringLiteral("power")});
    for (int row = 0; row < SlaveTable::kRowCount && table.inUse(row); ++row) {
        const QString& romId = table.SLAVE_ROM[row];
        out.write({romId, familyName(romId),
                   romIdPassesCheck(romId) ? QStringLiteral("checked") : QStringLiteral("damaged"),
                   resolutionField(table, row), powerField(table, row)},
                  {{}, {}, {}, QStringLiteral("bit"), {}});
    }
    out.flush();
    if (!cli.station().link.answering())
        return kInterfaceSilent;
    if (options.save && !SAVE_CONFIG(cli.station(), cli.folder()))
        return kFileError;
    return kOk;
}

} // namespace quentaris::cli
