#include "owserver/BusPath.h"

#include "owserver/ValueFormat.h"

#include <QList>

namespace quentaris::owserver {

std::optional<BusPath> parsePath(QByteArrayView path) {
    QByteArray rest = path.toByteArray();
    if (rest.startsWith('/'))
        rest.remove(0, 1);
    const bool trailingSlash = rest.endsWith('/');
    if (trailingSlash)
        rest.chop(1);

    BusPath place;
    if (rest.isEmpty())
        return place;
    place.prefix = '/' + rest;
    QList<QByteArray> steps = rest.split('/');
    if (steps.contains(QByteArray()))
        return std::nullopt;

    if (steps.front() == "uncached") {
        place.uncached = true;
        steps.pop_front();
    }
    if (steps.isEmpty())
        return place;
    if (steps.front() == "simultaneous") {
        place.place = BusPath::Place::Simultaneous;
        steps.pop_front();
        if (steps.isEmpty())
            return place;
        place.place = BusPath::Place::SimultaneousProperty;
        place.property = steps.takeFirst();
    } else {
        // The alarm directory lists devices, which are found below it by the same names.
        if (steps.front() == "alarm") {
            place.place = BusPath::Place::Alarm;
            steps.pop_front();
            if (steps.isEmpty())
                return place;
        }
        const std::optional<RomBytes> code = parseDeviceName(steps.takeFirst());
        if (!code)
            return std::nullopt;
        place.place = BusPath::Place::Device;
        place.code = *code;
        if (!steps.isEmpty()) {
            place.place = BusPath::Place::Property;
            place.property = steps.takeFirst();
        }
    }
    if (!steps.isEmpty() || (trailingSlash && !place.isDirectory()))
        return std::nullopt;
    return place;
}

} // namespace quentaris::owserver
