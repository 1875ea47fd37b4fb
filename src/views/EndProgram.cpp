#include "views/EndProgram.h"

#include "registry/Station.h"

#include <QApplication>

namespace quentaris {

void endProgram(Station& station) {
    station.link.requestEnd();
    // Operations waiting for the bus would only meet a port that is closing.
    station.gate.close();
    // Ends the nested loops of running waits as well; the operation then unwinds on failed
    // transactions and main() tears the windows down.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

} // namespace quentaris
