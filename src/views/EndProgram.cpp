#include "views/EndProgram.h"

#include "registry/Station.h"

#include <QCoreApplication>

namespace quentaris {

void endProgram(Station& station) {
    station.link.requestEnd();
    QCoreApplication::quit();
}

} // namespace quentaris
