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
    SearchWalkEnd end = SearchWalkEnd::Aborted;
    station.gate.run([&] { end = searchAndListSlaves(station, display, list, false); });
    // The search told why it stopped; an interface that fell silent is the one failure left
    // after a passed check that a script must not take for an empty bus, and a bus that changed
    // under the search the one that a script should answer by running it again.
    if (!station.link.answering())
        return kInterfaceSilent;
    return end == SearchWalkEnd::BusChanged ? kBusChanged : kOk;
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
