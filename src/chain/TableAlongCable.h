#pragma once

#include <QString>
#include <QStringList>

namespace quentaris {

struct Station;
class SearchDisplay;
class SlaveListRenderer;

// How ordering the slave table along the cable ended.
struct TableOrdering {
    // The table's first rows hold every DS28EA00 it lists, in cable order.
    bool ordered = false;
    // How many rows that is.
    int chained = 0;
    // What the user is to be told: why the order was not taken, or that there was none to take;
    // empty when ordered, or when the bus failed and its check has told why.
    QString message;
};

// The chain order of the DS28EA00s on the bus (findChainOrder), taken into the table when it is
// whole, every DS28EA00 the table lists and no other in the chain: their rows move to the first
// rows in use, in cable order, each row's texts going with it, and the other rows follow in the
// order they had; the rows in use stay the same rows, none lost. Otherwise the table stays as it
// is and the message says why.
TableOrdering orderTableAlongCable(Station& station);

// The search the buttons run (searchAndListSlaves), then, when the interface still answers and
// the bus did not change during the search, orderTableAlongCable, and the main list rendered again
// when the table was reordered.
TableOrdering searchAlongCable(Station& station, SearchDisplay& display,
                               SlaveListRenderer& renderer, bool show);

// "2. 5A00000000000342": a chained device's id with its place along the cable, the first 1.
QString placedRomIdText(int place, const QString& romId);

} // namespace quentaris
