#include "owserver/DeviceProperties.h"

#include "rom/RomIdText.h"
#include "sensors/SensorFamily.h"

namespace quentaris::owserver {

namespace {

// Which devices have a property.
enum class Reach {
    Every,      // every slave
    Named,      // a slave whose chip is known here
    Sensor,     // the temperature sensors
    Resolution, // the sensors that take a resolution: DS18B20, DS1822
};

struct Entry {
    PropertyInfo info;
    Reach reach;
};

constexpr Entry kProperties[] = {
    {{"address", Property::Address, true}, Reach::Every},
    {{"alias", Property::Alias, true}, Reach::Every},
    {{"crc8", Property::Crc8, true}, Reach::Every},
    {{"family", Property::Family, true}, Reach::Every},
    {{"fasttemp", Property::FastTemp, true}, Reach::Resolution},
    {{"id", Property::Id, true}, Reach::Every},
    {{"latesttemp", Property::LatestTemp, true}, Reach::Sensor},
    {{"locator", Property::Locator, true}, Reach::Every},
    {{"power", Property::Power, true}, Reach::Sensor},
    {{"r_address", Property::RAddress, true}, Reach::Every},
    {{"r_id", Property::RId, true}, Reach::Every},
    {{"r_locator", Property::RLocator, true}, Reach::Every},
    {{"scratchpad", Property::Scratchpad, true}, Reach::Sensor},
    {{"temperature", Property::Temperature, true}, Reach::Sensor},
    // Listed as owserver sorts them: by their characters.
    {{"temperature10", Property::Temperature10, true}, Reach::Resolution},
    {{"temperature11", Property::Temperature11, true}, Reach::Resolution},
    {{"temperature12", Property::Temperature12, true}, Reach::Resolution},
    {{"temperature9", Property::Temperature9, true}, Reach::Resolution},
    {{"temphigh", Property::TempHigh, true}, Reach::Sensor},
    {{"templow", Property::TempLow, true}, Reach::Sensor},
    {{"tempres", Property::TempRes, true}, Reach::Resolution},
    {{"type", Property::Type, true}, Reach::Named},
    {{"present", Property::Present, false}, Reach::Every},
};

struct Chip {
    quint8 family;
    const char* name;
};

constexpr Chip kChips[] = {
    {0x01, "DS2401"},
    {0x10, "DS18S20"},
    {0x22, "DS1822"},
    {0x28, "DS18B20"},
};

bool reaches(Reach reach, const RomBytes& code) {
    const std::optional<RegisterUnit> unit = sensorRegisterUnit(romIdText(code));
    switch (reach) {
    case Reach::Every:
        return true;
    case Reach::Named:
        return !chipName(code).isEmpty();
    case Reach::Sensor:
        return unit.has_value();
    case Reach::Resolution:
        return unit == RegisterUnit::Sixteenth;
    }
    Q_UNREACHABLE();
}

} // namespace

QList<PropertyInfo> devicePropertiesOf(const RomBytes& code) {
    QList<PropertyInfo> properties;
    for (const Entry& entry : kProperties) {
        if (reaches(entry.reach, code))
            properties.append(entry.info);
    }
    return properties;
}

std::optional<PropertyInfo> devicePropertyOf(const RomBytes& code, QByteArrayView name) {
    for (const Entry& entry : kProperties) {
        if (name == entry.info.name && reaches(entry.reach, code))
            return entry.info;
    }
    return std::nullopt;
}

QByteArray chipName(const RomBytes& code) {
    for (const Chip& chip : kChips) {
        if (chip.family == code[0])
            return chip.name;
    }
    return {};
}

std::optional<int> readingResolution(Property property) {
    switch (property) {
    case Property::FastTemp:
    case Property::Temperature9:
        return 9;
    case Property::Temperature10:
        return 10;
    case Property::Temperature11:
        return 11;
    case Property::Temperature12:
        return 12;
    default:
        return std::nullopt;
    }
}

} // namespace quentaris::owserver
