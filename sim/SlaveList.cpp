#include "sim/SlaveList.h"

#include "sim/OneWireBus.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace quentaris::sim {

namespace {

struct SlaveItem {
    RomCode rom;
    std::optional<double> value; // after @: a temperature, or a DS2423's counter A
};

std::optional<RomCode> parseCode(const QString& text, int position) {
    if (text.size() == 16)
        return romCodeFromIdText(text);
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() > 2 || parts[0].size() != 2)
        return std::nullopt;
    bool ok = false;
    const uint family = parts[0].toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    quint64 serial = position;
    if (parts.size() == 2) {
        if (parts[1].isEmpty() || parts[1].size() > 12)
            return std::nullopt;
        serial = parts[1].toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
    }
    return romCode(static_cast<quint8>(family), serial);
}

std::optional<SlaveItem> parseItem(const QString& text, int position) {
    const QStringList parts = text.trimmed().split(QLatin1Char('@'));
    if (parts.size() > 2)
        return std::nullopt;
    const std::optional<RomCode> rom = parseCode(parts[0], position);
    if (!rom)
        return std::nullopt;
    std::optional<double> value;
    if (parts.size() == 2) {
        bool ok = false;
        value = parts[1].toDouble(&ok);
        if (!ok)
            return std::nullopt;
        // A counter is a whole number of 32 bits.
        if ((*rom)[0] == Ds2423::kFamily &&
            (*value < 0 || *value > 0xFFFFFFFFu || *value != std::floor(*value)))
            return std::nullopt;
    }
    return SlaveItem{*rom, value};
}

// What an id names: the slave, or why there is none.
template <typename T> struct Named {
    T* slave = nullptr;
    QString problem;
};

Named<Slave> slaveNamed(OneWireBus& bus, const QString& id) {
    const std::optional<RomCode> rom = romCodeFromIdText(id);
    if (!rom)
        return {nullptr, QStringLiteral("\"%1\" is no ROM id (16 hex digits)").arg(id)};
    Slave* slave = bus.find(*rom);
    if (!slave)
        return {nullptr, QStringLiteral("no slave on the bus has the ROM id %1").arg(id)};
    return {slave, {}};
}

Named<TemperatureSensor> sensorNamed(OneWireBus& bus, const QString& id) {
    const Named<Slave> named = slaveNamed(bus, id);
    if (!named.slave)
        return {nullptr, named.problem};
    auto* sensor = dynamic_cast<TemperatureSensor*>(named.slave);
    if (!sensor)
        return {nullptr, QStringLiteral("the slave %1 is no temperature sensor").arg(id)};
    return {sensor, {}};
}

} // namespace

QString damageRomCrc(OneWireBus& bus, const QString& id) {
    const Named<Slave> named = slaveNamed(bus, id);
    if (named.slave)
        named.slave->setRomCrcDamaged(true);
    return named.problem;
}

QString damageScratchpadCrc(OneWireBus& bus, const QString& item) {
    const QStringList parts = item.split(QLatin1Char(':'));
    if (parts.size() > 2)
        return QStringLiteral("cannot read \"%1\" as ID[:N]").arg(item);
    std::optional<int> reads;
    if (parts.size() == 2) {
        bool ok = false;
        reads = parts[1].toInt(&ok);
        if (!ok || *reads < 1)
            return QStringLiteral("\"%1\": N must be a whole number of 1 or more").arg(item);
    }
    const Named<Slave> named = slaveNamed(bus, parts[0]);
    if (!named.slave)
        return named.problem;
    // Each family's own check-protected read: a scratchpad, a page, a status byte.
    const int count = reads.value_or(std::numeric_limits<int>::max());
    if (auto* sensor = dynamic_cast<TemperatureSensor*>(named.slave))
        sensor->damageScratchpadCrc(reads);
    else if (auto* monitor = dynamic_cast<Ds2438*>(named.slave))
        monitor->damageScratchpadCrcs(count);
    else if (auto* counter = dynamic_cast<Ds2423*>(named.slave))
        counter->damagePageCrcs(count);
    else if (auto* twoChannels = dynamic_cast<Ds2413*>(named.slave))
        twoChannels->damageStatusBytes(count);
    else if (auto* eightChannels = dynamic_cast<Ds2408*>(named.slave))
        eightChannels->damageCrcs(count);
    else
        return QStringLiteral("the slave %1 sends nothing with a check").arg(parts[0]);
    return {};
}

QString leaveAtReset(OneWireBus& bus, const QString& item) {
    const QStringList parts = item.split(QLatin1Char(':'));
    bool ok = false;
    const qint64 reset = parts.size() == 2 ? parts[1].toLongLong(&ok) : 0;
    if (!ok || reset < 1)
        return QStringLiteral("cannot read \"%1\" as ID:N with N 1 or more").arg(item);
    const Named<Slave> named = slaveNamed(bus, parts[0]);
    if (named.slave)
        bus.leaveAtReset(named.slave->rom(), reset);
    return named.problem;
}

QString stickAtPowerOn(OneWireBus& bus, const QString& id) {
    const Named<TemperatureSensor> named = sensorNamed(bus, id);
    if (named.slave)
        named.slave->setStuckAtPowerOn(true);
    return named.problem;
}

QString makeParasitePowered(OneWireBus& bus, const QString& id) {
    const Named<TemperatureSensor> named = sensorNamed(bus, id);
    if (named.slave)
        named.slave->setParasitePower(true);
    return named.problem;
}

QString makeResolutionClone(OneWireBus& bus, const QString& id) {
    const Named<TemperatureSensor> named = sensorNamed(bus, id);
    if (named.slave)
        named.slave->setIgnoresResolution(true);
    return named.problem;
}

QString leaveUndefinedBitsSet(OneWireBus& bus, const QString& id) {
    const Named<TemperatureSensor> named = sensorNamed(bus, id);
    if (named.slave)
        named.slave->setLeavesUndefinedBitsSet(true);
    return named.problem;
}

QString addSlaves(OneWireBus& bus, const QString& list) {
    std::vector<SlaveItem> items;
    const QStringList texts = list.split(QLatin1Char(','));
    for (int i = 0; i < texts.size(); ++i) {
        const std::optional<SlaveItem> item = parseItem(texts[i], i + 1);
        if (!item)
            return QStringLiteral("cannot read slave \"%1\"").arg(texts[i]);
        items.push_back(*item);
    }
    for (const SlaveItem& item : items) {
        if (item.rom[0] == Ds28ea00::kFamily)
            bus.addDs28ea00(item.rom, item.value.value_or(kDefaultCelsius));
        else if (isTemperatureFamily(item.rom[0]))
            bus.addSensor(item.rom, item.value.value_or(kDefaultCelsius));
        else if (item.rom[0] == Ds2413::kFamily)
            bus.addDs2413(item.rom);
        else if (item.rom[0] == Ds2408::kFamily)
            bus.addDs2408(item.rom);
        else if (item.rom[0] == Ds2438::kFamily)
            bus.addDs2438(item.rom, item.value.value_or(kDefaultCelsius));
        else if (item.rom[0] == Ds2423::kFamily)
            bus.addDs2423(item.rom).setCounter(Ds2423::kInputAPage,
                                               static_cast<quint32>(item.value.value_or(0)));
        else
            bus.addRomOnly(item.rom);
    }
    return {};
}

} // namespace quentaris::sim
