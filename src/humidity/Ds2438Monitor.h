#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace quentaris {

class MessageSink;
struct Station;

// The DS2438 smart battery monitor: a temperature sensor and a voltage A/D converter that
// measures its supply VDD or its input VAD. Here it carries a humidity sensor of the HIH-4000
// kind, whose output on VAD is a fraction of VDD.
inline constexpr quint8 kDs2438Family = 0x26;

// Whether the ROM id text names a DS2438 (its family code).
bool isDs2438(const QString& romId);

enum class Ds2438Input { Vdd, Vad };

struct Ds2438Reading {
    double celsius = 0;
    double vdd = 0; // volts
    double vad = 0; // volts

    bool operator==(const Ds2438Reading&) const = default;
};

// The relative humidity (%) of an HIH-4000 on VAD, powered from VDD, at `celsius`: the sensor's
// (VAD/VDD - 0.16) / 0.0062 corrected for temperature by / (1.0546 - 0.00216 T), as Debian's
// owserver gives it. Not clamped to 0..100: a value outside tells of a sensor or supply fault.
// Nullopt without a supply (VDD 0). A DS2438 without such a sensor gives a meaningless number.
std::optional<double> hih4000Humidity(double vad, double vdd, double celsius);

// Each read below goes to the DS2438 with this ROM id (MATCH ROM): a conversion, then RECALL
// MEMORY and READ SCRATCHPAD of page 0, whose CRC8 must match, else the recall and read are
// made once more. Nullopt when neither passed (no DS2438 answers, or the cable loses bits),
// when the device did not take the input asked for, or when the bus failed (told to the
// messages; the bus is not asked again).

// CONVERT T: the temperature in 0.03125 degC steps.
std::optional<double> readDs2438Temperature(Station& station, const QString& romId);
// CONVERT V of one input: the AD bit of the status byte set for it when it is not (WRITE
// SCRATCHPAD of page 0, the other settings kept, nothing copied to the device's EEPROM), the
// voltage in 10 mV steps.
std::optional<double> readDs2438Voltage(Station& station, const QString& romId, Ds2438Input input);
// The temperature, VAD and VDD, in that order: the device is left measuring VDD, its power-on
// setting. `silent`, when given, tells whether page 0 came as all 1s or all 0s: no such device
// answered.
std::optional<Ds2438Reading> readDs2438(Station& station, const QString& romId,
                                        bool* silent = nullptr);

// What the read of one DS2438 among many gave.
struct Ds2438Outcome {
    std::optional<Ds2438Reading> reading;
    bool silent = false; // all 1s or all 0s, or no presence pulse: no such device answered
};

// Within a cycle whose bus check passed and whose CONVERT T to every device (SKIP ROM) has had
// its 10 ms: each DS2438's temperature, then VAD and VDD with one CONVERT V of each for all of
// them at once (SKIP ROM), each step addressed after a plain reset. Page 0 is checked and read
// once more as above; a device that fails a step is asked nothing more. One outcome per id in
// their order; the devices are left measuring VDD. Failures are told to `messages`; after the
// link fails or the program starts ending, no device is asked again.
QList<Ds2438Outcome> readEveryDs2438(Station& station, MessageSink& messages,
                                     const QStringList& romIds);

} // namespace quentaris
