#include "sensors/SensorSettings.h"

#include "link/BusCheck.h"
#include "link/BusCommands.h"
#include "registry/Station.h"
#include "rom/OneWireCommands.h"
#include "rom/RomCommands.h"
#include "sensors/MeasuringLoops.h"
#include "sensors/Scratchpad.h"
#include "sensors/ScratchpadCheck.h"
#include "sensors/ScratchpadText.h"
#include "sensors/SensorFamily.h"

namespace quentaris {

namespace {

constexpr int kAlarmHighByte = 2;
constexpr int kAlarmLowByte = 3;
constexpr int kConfigByte = 4;
constexpr quint8 kResolutionMask = 0x60;
constexpr int kResolutionShift = 5;
// The datasheets' longest EEPROM write; the strong pull-up feeds a parasite-powered sensor.
constexpr std::chrono::milliseconds kEepromWriteTime{10};
constexpr std::chrono::microseconds kTwelveBitConversion{750'000};

bool writeByte(Station& station, quint8 byte) {
    return sendOrTell(station.link, station.messages, bus::kWriteByte, byte).has_value();
}

std::optional<int> alarmLimit(const QString& text) {
    bool ok = false;
    const int degrees = text.trimmed().toInt(&ok);
    if (!ok || degrees < kLowestAlarmLimit || degrees > kHighestAlarmLimit)
        return std::nullopt;
    return degrees;
}

QString limitProblem(const char* name) {
    return QStringLiteral("%1 muss eine ganze Zahl von %2 bis %3 °C sein")
        .arg(QLatin1String(name))
        .arg(kLowestAlarmLimit)
        .arg(kHighestAlarmLimit);
}

// Settings as the user reads them: TH and TL, and the resolution of a sensor that takes one.
QString settingsText(const QString& romId, const SensorSettings& settings) {
    const QString limits =
        QStringLiteral("TH %1 / TL %2 °C").arg(settings.alarmHigh).arg(settings.alarmLow);
    if (!takesResolution(romId))
        return limits;
    return limits + QStringLiteral(", %1 Bit").arg(settings.resolutionBits);
}

// What differs between what was written and what came back, as the user is told.
QString refusalMessage(const SensorSettings& written, const SensorSettings& read,
                       bool resolutionWritten) {
    if (resolutionWritten && written.resolutionBits != read.resolutionBits)
        return QStringLiteral("Sensor hat die Auflösung nicht übernommen (Nachbau?): "
                              "geschrieben %1 Bit, zurückgelesen %2 Bit")
            .arg(written.resolutionBits)
            .arg(read.resolutionBits);
    return QStringLiteral("Sensor hat die Alarmgrenzen nicht übernommen: geschrieben TH %1 / TL "
                          "%2 °C, zurückgelesen TH %3 / TL %4 °C")
        .arg(written.alarmHigh)
        .arg(written.alarmLow)
        .arg(read.alarmHigh)
        .arg(read.alarmLow);
}

bool writeSettings(Station& station, const QString& romId, const SensorSettings& settings) {
    if (MATCH_ROM(station, romId) != 1)
        return false;
    ByteRun run{ByteOperation::write(onewire::kWriteScratchpad),
                ByteOperation::write(static_cast<quint8>(settings.alarmHigh)),
                ByteOperation::write(static_cast<quint8>(settings.alarmLow))};
    // The DS18S20 takes TH and TL only.
    if (takesResolution(romId))
        run.append(ByteOperation::write(configRegister(settings.resolutionBits)));
    return exchangeBytesOrTell(station.link, station.messages, run).has_value();
}

// A read-back goes into the row that lists the sensor, as a reading does.
void keepRead(SlaveTable& table, const QString& romId, const QString& scratchpad) {
    if (const std::optional<int> row = table.rowOf(romId))
        storeScratchpadRead(table, *row, romId, scratchpad);
}

// READ SCRATCHPAD, kept in the row that lists the sensor: whether the bus was reached, and the
// settings when the scratchpad passed its check.
struct ReadBack {
    bool reached = false;
    std::optional<SensorSettings> settings;
};
ReadBack readBack(Station& station, const QString& romId) {
    const QString scratchpad = READ_SCRATCHPAD(station, romId);
    if (scratchpad == kUnreadScratchpad)
        return {};
    keepRead(station.table, romId, scratchpad);
    return {true, scratchpadSettings(romId, scratchpad)};
}

// A refused setting stays in the scratchpad, where the alarm search would compare with it: RECALL
// E2 brings back what the EEPROM holds. What the sensor holds then, as the user is told.
QString restoreFromEeprom(Station& station, const QString& romId) {
    if (!recallSettings(station, romId))
        return QString();
    const ReadBack restored = readBack(station, romId);
    if (!restored.settings)
        return QString();
    return QStringLiteral("; wieder geladen aus dem EEPROM: ") +
           settingsText(romId, *restored.settings);
}

bool copyToEeprom(Station& station, const QString& romId) {
    if (MATCH_ROM(station, romId) != 1 || !writeByte(station, onewire::kCopyScratchpad) ||
        !sendOrTell(station.link, station.messages, bus::kStrongPower, 0))
        return false;
    station.link.wait(kEepromWriteTime);
    return true;
}

} // namespace

quint8 configRegister(int resolutionBits) {
    return static_cast<quint8>(((resolutionBits - kLowestResolution) << kResolutionShift) | 0x1F);
}

int resolutionOfConfig(quint8 config) {
    return kLowestResolution + ((config & kResolutionMask) >> kResolutionShift);
}

std::chrono::microseconds conversionTime(int resolutionBits) {
    // Each bit more doubles the time, up to 750 ms at 12 bits.
    return kTwelveBitConversion / (1 << (kHighestResolution - resolutionBits));
}

bool takesResolution(const QString& romId) {
    return sensorRegisterUnit(romId) == RegisterUnit::Sixteenth;
}

std::optional<int> scratchpadResolution(const QString& romId, const QString& scratchpad) {
    if (!takesResolution(romId) || !scratchpadPassesCheck(scratchpad))
        return std::nullopt;
    return resolutionOfConfig(scratchpadByte(scratchpad, kConfigByte).value_or(0));
}

std::optional<std::chrono::microseconds> sensorConversionTime(const QString& romId,
                                                              const QString& scratchpad) {
    if (sensorRegisterUnit(romId) == RegisterUnit::HalfDegree)
        return kTwelveBitConversion;
    if (const std::optional<int> bits = scratchpadResolution(romId, scratchpad))
        return conversionTime(*bits);
    return std::nullopt;
}

std::optional<SensorSettings> scratchpadSettings(const QString& romId, const QString& scratchpad) {
    if (!sensorRegisterUnit(romId) || !scratchpadPassesCheck(scratchpad))
        return std::nullopt;
    SensorSettings settings;
    settings.alarmHigh = static_cast<qint8>(scratchpadByte(scratchpad, kAlarmHighByte).value_or(0));
    settings.alarmLow = static_cast<qint8>(scratchpadByte(scratchpad, kAlarmLowByte).value_or(0));
    settings.resolutionBits = scratchpadResolution(romId, scratchpad).value_or(kHighestResolution);
    return settings;
}

SettingsInput settingsFromTexts(const QString& alarmHighText, const QString& alarmLowText,
                                int resolutionBits) {
    const std::optional<int> high = alarmLimit(alarmHighText);
    if (!high)
        return {std::nullopt, limitProblem("TH")};
    const std::optional<int> low = alarmLimit(alarmLowText);
    if (!low)
        return {std::nullopt, limitProblem("TL")};
    if (*low > *high)
        return {std::nullopt, QStringLiteral("TL (%1 °C) darf nicht über TH (%2 °C) liegen: der "
                                             "Sensor wäre bei jeder Temperatur im Alarm")
                                  .arg(*low)
                                  .arg(*high)};
    return {SensorSettings{*high, *low, resolutionBits}, QString()};
}

SettingOutcome applySensorSettings(Station& station, const QString& romId,
                                   const SensorSettings& settings) {
    if (!writeSettings(station, romId, settings))
        return {SettingResult::BusNotReady, QString()};
    const ReadBack written = readBack(station, romId);
    if (!written.reached)
        return {SettingResult::BusNotReady, QString()};
    if (!written.settings)
        return {SettingResult::Unreadable,
                QStringLiteral("Einstellung nicht geprüft: Scratchpad beim Zurücklesen "
                               "beschädigt (CRC falsch)")};

    SensorSettings expected = settings;
    if (!takesResolution(romId))
        expected.resolutionBits = written.settings->resolutionBits;
    if (*written.settings != expected) {
        station.table.health[romId].settingNotTaken = true;
        return {SettingResult::NotTaken,
                refusalMessage(settings, *written.settings, takesResolution(romId)) +
                    restoreFromEeprom(station, romId)};
    }
    // COPY SCRATCHPAD is never answered: only what RECALL E2 brings back from the EEPROM shows that
    // it was stored, whichever interface gave the strong pull-up.
    if (!copyToEeprom(station, romId) || !recallSettings(station, romId))
        return {SettingResult::BusNotReady, QString()};
    const ReadBack stored = readBack(station, romId);
    if (!stored.reached)
        return {SettingResult::BusNotReady, QString()};
    if (!stored.settings)
        return {SettingResult::Unreadable,
                QStringLiteral("Nicht im EEPROM bestätigt: Scratchpad nach RECALL E2 "
                               "beschädigt (CRC falsch)")};
    SlaveHealth& health = station.table.health[romId];
    health.settingNotTaken = *stored.settings != expected;
    if (health.settingNotTaken)
        return {
            SettingResult::NotTaken,
            QStringLiteral("Nicht im EEPROM gespeichert: nach RECALL E2 zurückgelesen %1 statt %2")
                .arg(settingsText(romId, *stored.settings), settingsText(romId, expected))};
    return {SettingResult::Done, QString()};
}

QList<RowOutcome> applyToEverySensor(Station& station, const SensorSettings& settings) {
    QList<RowOutcome> outcomes;
    SlaveTable& table = station.table;
    for (int row = 0; row < SlaveTable::kRowCount && !station.link.ending(); ++row) {
        if (!table.inUse(row) || !sensorRegisterUnit(table.SLAVE_ROM[row]))
            continue;
        // A copy: the row may change while the operation waits for the bus.
        const QString romId = table.SLAVE_ROM[row];
        const SettingOutcome outcome = applySensorSettings(station, romId, settings);
        outcomes.append({romId, outcome});
        // Every further sensor would only fail the same way, and be told again.
        if (outcome.result == SettingResult::BusNotReady)
            break;
    }
    return outcomes;
}

QString summaryOfOutcomes(const QList<RowOutcome>& outcomes) {
    QStringList lines;
    for (const RowOutcome& row : outcomes) {
        if (row.outcome.result == SettingResult::Done)
            continue;
        const QString what = row.outcome.result == SettingResult::BusNotReady
                                 ? QStringLiteral("nicht erreicht")
                                 : row.outcome.message;
        lines.append(row.romId + QStringLiteral(": ") + what);
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<SensorSettings> readSensorSettings(Station& station, const QString& romId) {
    const QString scratchpad = READ_SCRATCHPAD(station, romId);
    if (scratchpad.isEmpty() || station.link.ending())
        return std::nullopt;
    keepRead(station.table, romId, scratchpad);
    return scratchpadSettings(romId, scratchpad);
}

bool recallSettings(Station& station, const QString& romId) {
    return MATCH_ROM(station, romId) == 1 && writeByte(station, onewire::kRecallEeprom);
}

std::optional<bool> readParasitePower(Station& station, const QString& romId) {
    if (MATCH_ROM(station, romId) != 1 || !writeByte(station, onewire::kReadPowerSupply))
        return std::nullopt;
    const std::optional<quint8> slot = sendOrTell(station.link, station.messages, bus::kReadBit, 0);
    if (!slot)
        return std::nullopt;
    const bool parasite = *slot == 0;
    station.table.health[romId].parasitePower = parasite;
    return parasite;
}

QString powerModeText(std::optional<bool> parasite) {
    if (!parasite)
        return QStringLiteral("unbekannt");
    return *parasite ? QStringLiteral("parasitär (über die Datenleitung)")
                     : QStringLiteral("externe Versorgung (VDD)");
}

} // namespace quentaris
