#include "sensors/SensorFamily.h"

#include "rom/RomIdText.h"

namespace quentaris {

namespace {

struct SensorFamily {
    const char* family; // the ROM id's family piece
    RegisterUnit unit;
    MeasuringRange range;
};

const SensorFamily kSensorFamilies[] = {
    {"10", RegisterUnit::HalfDegree, {}},
    {"22", RegisterUnit::Sixteenth, {}},
    {"28", RegisterUnit::Sixteenth, {}},
    // The DS28EA00 measures only over its operating range.
    {"42", RegisterUnit::Sixteenth, {-40, 85}},
};

const SensorFamily* sensorFamilyOf(const QString& romId) {
    const QString family = familyPiece(romId);
    for (const SensorFamily& row : kSensorFamilies) {
        if (family == QLatin1String(row.family))
            return &row;
    }
    return nullptr;
}

} // namespace

std::optional<RegisterUnit> sensorRegisterUnit(const QString& romId) {
    if (const SensorFamily* row = sensorFamilyOf(romId))
        return row->unit;
    return std::nullopt;
}

std::optional<MeasuringRange> sensorMeasuringRange(const QString& romId) {
    if (const SensorFamily* row = sensorFamilyOf(romId))
        return row->range;
    return std::nullopt;
}

} // namespace quentaris
