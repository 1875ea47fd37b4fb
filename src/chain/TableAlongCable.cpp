#include "chain/TableAlongCable.h"

#include "chain/ChainOrder.h"
#include "registry/SlaveListRenderer.h"
#include "registry/Station.h"
#include "rom/RomSearch.h"

#include <algorithm>
#include <array>

namespace quentaris {

namespace {

// A row's texts, all of which move with it.
constexpr std::array kColumns{&SlaveTable::SLAVE_ROM, &SlaveTable::SLAVE_FAMILY,
                              &SlaveTable::SLAVE_SCRATCHPAD, &SlaveTable::SLAVE_TEMPERATURE,
                              &SlaveTable::SLAVE_COMMENT};

QStringList upper(const QStringList& romIds) {
    QStringList ids;
    for (const QString& romId : romIds)
        ids.append(romId.toUpper());
    return ids;
}

// The DS28EA00s the table lists, in its order.
QStringList chainedInTable(const SlaveTable& table) {
    QStringList ids;
    for (const QString& romId : table.SLAVE_ROM) {
        if (isDs28ea00(romId))
            ids.append(romId.toUpper());
    }
    return ids;
}

QString whyBroken(const ChainOrder& order) {
    switch (order.result) {
    case ChainOrderResult::Found:
    case ChainOrderResult::BusNotReady:
        return {};
    case ChainOrderResult::NotConfirmed:
        return order.romId.isEmpty()
                   ? QStringLiteral("Die DS28EA00 haben den Kettenbefehl für den ganzen Bus nicht "
                                    "alle bestätigt.")
                   : QStringLiteral("%1 hat chain DONE nicht bestätigt.").arg(order.romId);
    case ChainOrderResult::Repeated:
        return QStringLiteral("%1 hat nach seinem chain DONE noch einmal geantwortet.")
            .arg(order.romId);
    case ChainOrderResult::Unreadable:
        return QStringLiteral("Die ROM-ID des %1. DS28EA00 der Kette war zweimal fehlerhaft (ein "
                              "gestörtes Kabel, oder zwei DS28EA00, deren EN auf low liegt).")
            .arg(order.romIds.size() + 1);
    case ChainOrderResult::TooLong:
        return QStringLiteral("Mehr Bausteine haben geantwortet, als ein Kabel tragen kann.");
    }
    Q_UNREACHABLE();
}

// Why a chain found whole on the bus does not order the table's DS28EA00s; empty when it does.
QString whyNotTheTable(const QStringList& chain, const QStringList& listed) {
    for (const QString& romId : chain) {
        if (!listed.contains(romId))
            return QStringLiteral("%1 liegt in der Kette, aber die Suche hat ihn nicht gefunden.")
                .arg(romId);
    }
    if (chain.size() < listed.size())
        return QStringLiteral("Die Kette erreicht nur %1 der %2 gefundenen DS28EA00 (ein "
                              "unterbrochener Draht zu EN, oder ein DS28EA00 davor, der DONE "
                              "nicht auf low zieht).")
            .arg(chain.size())
            .arg(listed.size());
    return {};
}

QString toldAsNotTaken(const QString& reason) {
    return QStringLiteral("Reihenfolge am Kabel nicht gefunden: %1 Die Liste bleibt in der "
                          "Reihenfolge der Suche.")
        .arg(reason);
}

// Moves the rows of the chained devices (ROM id texts in cable order, in capitals) to the first
// of the rows in use, in that order; the other rows follow in the order they had.
void moveChainFirst(SlaveTable& table, const QStringList& chain) {
    QList<int> rows;
    for (int row = 0; row < SlaveTable::kRowCount; ++row) {
        if (table.inUse(row))
            rows.append(row);
    }
    QList<int> sources = rows;
    std::ranges::stable_sort(sources, {}, [&](int row) {
        const qsizetype place = chain.indexOf(table.SLAVE_ROM[row].toUpper());
        return place < 0 ? chain.size() : place;
    });
    for (const auto column : kColumns) {
        SlaveTable::Column& texts = table.*column;
        QStringList moved;
        for (const int source : sources)
            moved.append(texts[source]);
        for (qsizetype index = 0; index < rows.size(); ++index)
            texts[rows[index]] = moved[index];
    }
}

} // namespace

TableOrdering orderTableAlongCable(Station& station) {
    const ChainOrder order = findChainOrder(station);
    if (order.result == ChainOrderResult::BusNotReady)
        return {};
    if (order.result != ChainOrderResult::Found)
        return {false, 0, toldAsNotTaken(whyBroken(order))};
    const QStringList chain = upper(order.romIds);
    const QStringList listed = chainedInTable(station.table);
    if (const QString why = whyNotTheTable(chain, listed); !why.isEmpty())
        return {false, 0, toldAsNotTaken(why)};
    if (chain.isEmpty())
        return {false, 0,
                QStringLiteral("Kein DS28EA00 am Bus: es gibt keine Reihenfolge am Kabel.")};
    moveChainFirst(station.table, chain);
    return {true, int(chain.size()), {}};
}

TableOrdering searchAlongCable(Station& station, SearchDisplay& display,
                               SlaveListRenderer& renderer, bool show) {
    const SearchWalkEnd end = searchAndListSlaves(station, display, renderer, show);
    // A search that lost the interface, or met a bus that changed, has told why; the chain would
    // only tell it again, or put a list in order that the user is about to search anew.
    if (end == SearchWalkEnd::BusChanged || !station.link.answering() || station.link.ending())
        return {};
    TableOrdering ordering = orderTableAlongCable(station);
    if (ordering.ordered)
        renderer.Command_REFRESH_Click();
    return ordering;
}

QString placedRomIdText(int place, const QString& romId) {
    return QStringLiteral("%1. %2").arg(place).arg(romId);
}

} // namespace quentaris
