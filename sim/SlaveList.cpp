#include "sim/SlaveList.h"

#include "sim/OneWireBus.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace quentaris::sim {

namespace {

struct SlaveItem {
    RomCode rom;
    double celsius;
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
    double celsius = kDefaultCelsius;
    if (parts.size() == 2) {
        bool ok = false;
        celsius = parts[1].toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    return SlaveItem{*rom, celsius};
}

} // namespace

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
        if (isTemperatureFamily(item.rom[0]))
            bus.addSensor(item.rom, item.celsius);
        else
            bus.addRomOnly(item.rom);
    }
    return {};
}

} // namespace quentaris::sim
