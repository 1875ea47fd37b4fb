#pragma once

#include "sensors/SensorFamily.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

namespace quentaris {

struct Station;

inline constexpr int kLowestResolution = 9;
inline constexpr int kHighestResolution = 12;
inline constexpr int kLowestAlarmLimit = kLowestMeasurable;
inline constexpr int kHighestAlarmLimit = kHighestMeasurable;

// The configuration register of a DS18B20 or DS1822 at 9..12 bits: 1Fh, 3Fh, 5Fh, 7Fh.
quint8 configRegister(int resolutionBits);
// The resolution bits R1 R0 (bits 6..5) of a configuration register: 9..12.
int resolutionOfConfig(quint8 config);
// How long a conversion takes at 9..12 bits: 93.75, 187.5, 375, 750 ms.
std::chrono::microseconds conversionTime(int resolutionBits);

// Whether the sensor of a ROM id text takes a resolution: the DS18B20 and DS1822 do; the
// DS18S20 always converts in 750 ms.
bool takesResolution(const QString& romId);

// The resolution a sensor's scratchpad text shows (byte 4), for a DS18B20 or DS1822 whose
// scratchpad passes its check; nullopt otherwise.
std::optional<int> scratchpadResolution(const QString& romId, const QString& scratchpad);
// How long the sensor's conversion takes by its scratchpad text: 750 ms for a DS18S20, by the
// resolution for the others; nullopt when that is not known.
std::optional<std::chrono::microseconds> sensorConversionTime(const QString& romId,
                                                              const QString& scratchpad);

// What "Übernehmen" writes: TH and TL in whole degrees, and the resolution for the sensors that
// take one (ignored for a DS18S20).
struct SensorSettings {
    int alarmHigh = 75;
    int alarmLow = 70;
    int resolutionBits = kHighestResolution;
    friend bool operator==(const SensorSettings&, const SensorSettings&) = default;
};

// TH and TL as the scratchpad text holds them (bytes 2 and 3) and, for a sensor that takes
// one, its resolution; nullopt for a scratchpad that fails its check.
std::optional<SensorSettings> scratchpadSettings(const QString& romId, const QString& scratchpad);

// Settings typed by the user: TH and TL whole degrees from -55 to 125, TL not above TH (the
// sensor would take it, but would then be in alarm at every temperature). The settings, or the
// message that says what is wrong.
struct SettingsInput {
    std::optional<SensorSettings> settings;
    QString problem;
};
SettingsInput settingsFromTexts(const QString& alarmHighText, const QString& alarmLowText,
                                int resolutionBits);

enum class SettingResult {
    Done,        // written, read back alike, copied to the EEPROM and recalled from it alike
    NotTaken,    // read back or recalled otherwise: the sensor marked, back to its EEPROM
    Unreadable,  // a read-back failed its check twice: nothing copied, or the copy unconfirmed
    BusNotReady, // the bus check or the link failed and has told the user
};

struct SettingOutcome {
    SettingResult result = SettingResult::BusNotReady;
    // For NotTaken and Unreadable: what to tell the user; empty otherwise.
    QString message;
};

// The sensor is named by its ROM id text (MATCH ROM); what is read back from it goes into the
// table row that lists it, when one does, as a reading does.
//
// WRITE SCRATCHPAD (TH, TL and, for a DS18B20 or DS1822, the configuration register) to the
// sensor, READ SCRATCHPAD back (its check as for readings, read once more when it fails), compare,
// and when alike COPY SCRATCHPAD under strong pull-up for the EEPROM write time, then RECALL E2
// and READ SCRATCHPAD once more: stored only when the EEPROM gives back what was written. A
// setting read back otherwise is undone by RECALL E2, so that the sensor works with what its
// EEPROM holds. The sensor's health keeps whether the setting was taken.
SettingOutcome applySensorSettings(Station& station, const QString& romId,
                                   const SensorSettings& settings);

// applySensorSettings for every sensor row, in ascending order, stopping when the interface is
// out of reach. The outcome of each sensor row tried, with its ROM id text.
struct RowOutcome {
    QString romId;
    SettingOutcome outcome;
};
QList<RowOutcome> applyToEverySensor(Station& station, const SensorSettings& settings);
// One message over outcomes of several sensors: those not done, each with its ROM id; empty when
// every one was done.
QString summaryOfOutcomes(const QList<RowOutcome>& outcomes);

// READ SCRATCHPAD of the sensor: the settings it holds, or nullopt when the read failed (the bus
// check or the link has told why) or failed its check.
std::optional<SensorSettings> readSensorSettings(Station& station, const QString& romId);

// RECALL E2 for the sensor of `romId`: TH, TL and configuration from its EEPROM back into the
// scratchpad. False when the bus was not ready (told) or a command did not go out.
bool recallSettings(Station& station, const QString& romId);

// READ POWER SUPPLY for the sensor: true when it runs on parasite power (it pulls the read slot
// low), kept in its health; nullopt when the bus was not ready (told).
std::optional<bool> readParasitePower(Station& station, const QString& romId);

// The power mode as the user reads it.
QString powerModeText(std::optional<bool> parasite);

} // namespace quentaris
