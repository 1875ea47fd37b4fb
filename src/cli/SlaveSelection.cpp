#include "cli/SlaveSelection.h"

#include "cli/CliStation.h"
#include "cli/ExitCode.h"
#include "registry/UnshownListRenderer.h"
#include "rom/RomSearch.h"
#include "rom/UnshownSearchDisplay.h"

namespace quentaris::cli {

int searchSlaves(CliStation& cli) {
    Station& station = cli.station();
    UnshownSearchDisplay display;
    UnshownListRenderer list;
    station.gate.run([&] { searchAndListSlaves(station, display, list, false); });
    // The search told why it stopped; an interface that fell silent is the one failure left
    // after a passed check that a script must not take for an empty bus.
    return station.link.answering() ? kOk : kInterfaceSilent;
}

int chooseSlaves(CliStation& cli, const QStringList& romIds) {
    SlaveTable& table = cli.station().table;
    if (!romIds.isEmpty()) {
        table.emptyRows();
        for (qsizetype row = 0; row < romIds.size() && row < SlaveTable::kRowCount; ++row)
            table.SLAVE_ROM[row] = romIds[row];
        return kOk;
    }
    if (table.inUse(0))
        return kOk;
    return searchSlaves(cli);
}

} // namespace quentaris::cli
