#include "chain/ChainOrder.h"
#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/SensorDetails.h"
#include "cli/SlaveSelection.h"
#include "cli/StderrMessages.h"
#include "registry/ConfigFile.h"
#include "rom/FamilyTable.h"
#include "rom/RomIdText.h"

#include <algorithm>

namespace quentaris::cli {

namespace {

// Why the chain's order is not whole, on stderr, and the exit code it earns; kOk when it is.
int tellChainOrder(const ChainOrder& order, int chainedOnBus) {
    const QString unordered = QStringLiteral("; the devices after it are not ordered");
    switch (order.result) {
    case ChainOrderResult::Found:
        if (order.romIds.size() == chainedOnBus)
            return kOk;
        tellError(QStringLiteral("chain order: %1 of the %2 DS28EA00 found by the search are not "
                                 "in the chain (a broken EN wire, or a device before them that "
                                 "holds its DONE output high)")
                      .arg(chainedOnBus - order.romIds.size())
                      .arg(chainedOnBus));
        return kSettingNotTaken;
    case ChainOrderResult::BusNotReady:
        return kInterfaceSilent;
    case ChainOrderResult::NotConfirmed:
        tellError(
            order.romId.isEmpty()
                ? QStringLiteral("chain order: the DS28EA00s did not all confirm the chain "
                                 "state for the whole bus")
                : QStringLiteral("chain order: %1 did not confirm chain DONE").arg(order.romId) +
                      unordered);
        return kSettingNotTaken;
    case ChainOrderResult::Repeated:
        tellError(
            QStringLiteral("chain order: %1 answered again after its chain DONE").arg(order.romId) +
            unordered);
        return kSettingNotTaken;
    case ChainOrderResult::Unreadable:
        tellError(QStringLiteral("chain order: the ROM id of device %1 of the chain failed its "
                                 "check twice (a damaged cable, or two devices whose EN is low)")
                      .arg(order.romIds.size() + 1));
        return kReadingFailed;
    case ChainOrderResult::TooLong:
        tellError(QStringLiteral("chain order: more devices answered than a cable can carry"));
        return kSettingNotTaken;
    }
    Q_UNREACHABLE();
}

} // namespace

int runSearch(const CliOptions& options) {
    CliStation cli(options);
    if (const int ready = cli.openCheckedBus(); ready != kOk)
        return ready;
    if (const int searched = searchSlaves(cli); searched != kOk) {
        if (searched == kBusChanged && options.save)
            tellError(
                QStringLiteral("QUENTARIS.ini not saved: the search did not see the bus whole"));
        return searched;
    }

    readSensorDetails(cli.station(), true);
    const SlaveTable& table = cli.station().table;
    QList<int> rows;
    for (int row = 0; row < SlaveTable::kRowCount && table.inUse(row); ++row)
        rows.append(row);

    int chainExit = kOk;
    QStringList chain;
    if (options.order) {
        const ChainOrder order = findChainOrder(cli.station());
        chain = order.romIds;
        const auto chainedOnBus =
            std::ranges::count_if(rows, [&](int row) { return isDs28ea00(table.SLAVE_ROM[row]); });
        chainExit = tellChainOrder(order, static_cast<int>(chainedOnBus));
        // The chained devices first, along the cable; the others as the search found them.
        std::ranges::stable_sort(rows, {}, [&](int row) {
            const qsizetype place = chain.indexOf(table.SLAVE_ROM[row].toUpper());
            return place < 0 ? chain.size() : place;
        });
    }

    QStringList fields{QStringLiteral("rom_id"), QStringLiteral("family"),
                       QStringLiteral("id_check"), QStringLiteral("resolution"),
                       QStringLiteral("power")};
    if (options.order)
        fields.append(QStringLiteral("order"));
    RecordWriter out(options.format, fields);
    for (const int row : rows) {
        const QString& romId = table.SLAVE_ROM[row];
        QVariantList values{romId, familyName(romId),
                            romIdPassesCheck(romId) ? QStringLiteral("checked")
                                                    : QStringLiteral("damaged"),
                            resolutionField(table, row), powerField(table, row)};
        if (options.order) {
            const qsizetype place = chain.indexOf(romId.toUpper());
            values.append(place < 0 ? QVariant() : QVariant(int(place + 1)));
        }
        out.write(values, {{}, {}, {}, QStringLiteral("bit"), {}});
    }
    out.flush();
    if (!cli.station().link.answering())
        return kInterfaceSilent;
    if (options.save && !SAVE_CONFIG(cli.station(), cli.folder()))
        return kFileError;
    return chainExit;
}

} // namespace quentaris::cli
