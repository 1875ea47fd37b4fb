#include "history/MeasuringCycle.h"

#include "counters/Ds2423Counter.h"
#include "history/SwitchValues.h"
#include "humidity/Ds2438Monitor.h"
#include "humidity/Ds2438Range.h"
#include "link/BusCheck.h"
#include "link/BusCommands.h"
#include "link/CommandLink.h"
#include "link/SilentRead.h"
#include "registry/SlaveListRenderer.h"
#include "registry/Station.h"
#include "registry/VoltageMonitors.h"
#include "rom/OneWireCommands.h"
#include "rom/RomCommands.h"
#include "rom/RomIdText.h"
#include "sensors/Conversion.h"
#include "sensors/MeasuringLoops.h"
#include "sensors/Scratchpad.h"
#include "sensors/ScratchpadCheck.h"
#include "sensors/ScratchpadText.h"
#include "sensors/SensorFamily.h"
#include "sensors/SensorSettings.h"
#include "switches/Ds2408Switch.h"
#include "switches/Ds2413Switch.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace quentaris {

namespace {

// Bus check; SKIP ROM and CONVERT T; per sensor: reset, MATCH ROM and its eight code bytes, READ
// SCRATCHPAD and nine bytes.
constexpr int kCheckTransactions = 3;
constexpr int kConvertTransactions = 2;
constexpr int kReadTransactions = 1 + 1 + 8 + 1 + 9;
// Per counter: reset, MATCH ROM and its eight code bytes, READ MEMORY + COUNTER and its address,
// and pages 14 and 15 with their counters, zeros and CRC16.
constexpr int kCounterTransactions = 1 + 1 + 8 + 3 + 2 * (32 + 4 + 4 + 2);
// Per DS2438, each step addressed by a reset, MATCH ROM and its eight code bytes: three reads of
// page 0 (RECALL MEMORY, then READ SCRATCHPAD and nine bytes), after the temperature, VAD and
// VDD conversions; between them the AD bit written twice (3). All DS2438s convert VAD and VDD
// at once: reset, SKIP ROM and CONVERT V, and 10 ms, twice; their temperature converts with the
// thermometers', or alone with its 10 ms.
constexpr int kAddressedTransactions = 1 + 1 + 8;
constexpr int kPageReadTransactions = kAddressedTransactions + 2 + kAddressedTransactions + 2 + 9;
constexpr int kMonitorTransactions = 3 * kPageReadTransactions + 2 * (kAddressedTransactions + 3);
constexpr int kMonitorsConvertTransactions = 2 * 3;
constexpr std::chrono::milliseconds kMonitorConversion{10};
// Per DS2413: a bus check whose last reset the MATCH ROM and its eight code bytes follow, PIO
// ACCESS READ and its status byte.
constexpr int kCheckedAddressTransactions = 3 + 1 + 8;
constexpr int kSwitchTransactions = kCheckedAddressTransactions + 2;
// Per DS2408: addressed so too, READ PIO REGISTERS from 0088h, the eight registers to 008Fh and
// their CRC16.
constexpr int kEightSwitchTransactions = kCheckedAddressTransactions + 3 + 8 + 2;

bool isSensorRow(const SlaveTable& table, int row) {
    return table.inUse(row) && sensorRegisterUnit(table.SLAVE_ROM[row]).has_value();
}

// The wait for the conversions: as long as the slowest sensor's resolution needs when every
// sensor's is known from its last scratchpad, else as long as the highest resolution needs, the
// longest conversion the datasheets give for any of these sensors.
const Clock::Duration kUnknownConversionWait = conversionTime(kHighestResolution);
Clock::Duration conversionWait(const SlaveTable& table) {
    std::chrono::microseconds slowest{0};
    for (int row = 0; row < SlaveTable::kRowCount; ++row) {
        if (!isSensorRow(table, row))
            continue;
        const std::optional<std::chrono::microseconds> time =
            sensorConversionTime(table.SLAVE_ROM[row], table.SLAVE_SCRATCHPAD[row]);
        if (!time)
            return kUnknownConversionWait;
        slowest = std::max(slowest, *time);
    }
    return slowest;
}

int rowCount(const SlaveTable& table, bool (*counts)(const SlaveTable&, int)) {
    int count = 0;
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        count += counts(table, row) ? 1 : 0;
    return count;
}

Reading readingOf(qint64 timeMs, const QString& romId, const QString& scratchpad) {
    Reading reading;
    reading.timeMs = timeMs;
    reading.romId = romId;
    reading.scratchpad = scratchpad;
    // A sensor's scratchpad text is never empty, so there always is an outcome.
    reading.verdict = readingOutcome(romId, scratchpad).value_or(ReadingOutcome::NoAnswer);
    // A reading is no better than the id that addressed it: one whose check byte is wrong may
    // have reached another slave, so what came is no value of this one.
    if (!romIdPassesCheck(romId) && reading.verdict != ReadingOutcome::NoAnswer) {
        reading.verdict = ReadingOutcome::Damaged;
        return reading;
    }
    reading.celsius = readingCelsius(romId, scratchpad);
    return reading;
}

// What the reads of one cycle share.
struct CycleBus {
    Station& station;
    MessageSink& messages;
    bool checked = false; // the cycle's bus check passed
    qint64 timeMs = 0;
    QHash<QString, Ds2438Outcome> monitors{}; // every DS2438's, read at once

    // An interface out of reach would only time out once more per row.
    bool reachable() const { return checked && station.link.answering(); }
};

Reading emptyReading(const CycleBus& bus, const QString& romId) {
    Reading reading;
    reading.timeMs = bus.timeMs;
    reading.romId = romId;
    return reading;
}

// A read that gave nothing: no answer when nobody answered or the bus failed, else damaged (a
// check failed twice).
ReadingOutcome failedVerdict(const CycleBus& bus, bool silent) {
    return bus.reachable() && !silent ? ReadingOutcome::Damaged : ReadingOutcome::NoAnswer;
}

// A DS2423's counters A and B as values; the bytes read stand where a sensor's scratchpad does.
Reading counterReading(CycleBus& bus, const QString& romId) {
    Reading reading = emptyReading(bus, romId);
    QByteArray bytes;
    std::optional<Ds2423Counters> counters;
    if (bus.reachable())
        counters = readDs2423CountersOnCheckedBus(bus.station, romId, bytes, bus.messages);
    reading.scratchpad = QString::fromLatin1(bytes.toHex().toUpper());
    const bool silent = isSilentRead(bytes);
    if (!counters) {
        reading.verdict = silent ? ReadingOutcome::NoAnswer : ReadingOutcome::Damaged;
        return reading;
    }
    reading.verdict = romIdPassesCheck(romId) ? ReadingOutcome::Checked : ReadingOutcome::Damaged;
    if (reading.verdict == ReadingOutcome::Checked)
        reading.values = {{QStringLiteral("counter.A"), QString(), double(counters->a)},
                          {QStringLiteral("counter.B"), QString(), double(counters->b)}};
    return reading;
}

// A reading of what the row's slave gave: checked, with what `fill` takes of it, when it came
// whole, else as failedVerdict tells. What came is no value of this one when its id is damaged:
// it may have reached another slave.
template <typename State>
Reading slaveReading(const CycleBus& bus, const QString& romId, const std::optional<State>& state,
                     bool silent, void (*fill)(Reading&, const State&)) {
    Reading reading = emptyReading(bus, romId);
    if (!state || !romIdPassesCheck(romId)) {
        reading.verdict = state ? ReadingOutcome::Damaged : failedVerdict(bus, silent);
        return reading;
    }
    reading.verdict = ReadingOutcome::Checked;
    fill(reading, *state);
    return reading;
}

// What `read` gives the row's slave, as slaveReading takes it.
template <typename State>
Reading readSlave(CycleBus& bus, const QString& romId,
                  std::optional<State> (*read)(Station&, const QString&, MessageSink*, bool*),
                  void (*fill)(Reading&, const State&)) {
    bool silent = false;
    const std::optional<State> state =
        bus.reachable() ? read(bus.station, romId, &bus.messages, &silent) : std::nullopt;
    return slaveReading(bus, romId, state, silent, fill);
}

// Values no device measures passed their check by chance, or come from a failed sensor: none of
// them is a value, as a thermometer's implausible temperature is none.
void markImplausible(Reading& reading) {
    reading.verdict = ReadingOutcome::Implausible;
    reading.celsius.reset();
    reading.values.clear();
}

// A DS2438's temperature and its supply and input voltages.
void fillVoltages(Reading& reading, const Ds2438Reading& read) {
    if (!ds2438ReadingPlausible(read)) {
        markImplausible(reading);
        return;
    }
    reading.celsius = read.celsius;
    const QString volts = QStringLiteral("V");
    reading.values = {{QStringLiteral("VDD"), volts, read.vdd},
                      {QStringLiteral("VAD"), volts, read.vad}};
}

// The same and the humidity they give.
void fillMonitor(Reading& reading, const Ds2438Reading& read) {
    fillVoltages(reading, read);
    const std::optional<double> humidity = hih4000Humidity(read.vad, read.vdd, read.celsius);
    if (reading.verdict != ReadingOutcome::Checked || !humidity)
        return;
    if (const std::optional<double> plausible = plausibleHumidity(*humidity))
        reading.values.append({QStringLiteral("humidity"), QStringLiteral("%RH"), *plausible});
    else
        markImplausible(reading);
}

// Read with every other DS2438 before the rows.
Reading monitorReading(CycleBus& bus, const QString& romId) {
    const Ds2438Outcome outcome = bus.monitors.value(romId);
    return slaveReading(bus, romId, outcome.reading, outcome.silent,
                        givesHumidity(bus.station.voltageMonitors, romId) ? fillMonitor
                                                                          : fillVoltages);
}

QString monitorText(const Reading& reading) {
    if (!reading.celsius)
        return QStringLiteral("?");
    QString text = QString::number(*reading.celsius, 'f', 2) + QStringLiteral(" °C");
    // The humidity, or for a monitor of a voltage alone its VAD.
    const auto valueOf = [&reading](QLatin1String quantity) -> std::optional<double> {
        for (const ReadingValue& value : reading.values) {
            if (value.quantity == quantity)
                return value.value;
        }
        return std::nullopt;
    };
    if (const std::optional<double> humidity = valueOf(QLatin1String("humidity")))
        return text + QStringLiteral(" / %1 %RH").arg(*humidity, 0, 'f', 1);
    if (const std::optional<double> vad = valueOf(QLatin1String("VAD")))
        return text + QStringLiteral(" / %1 V").arg(*vad, 0, 'f', 2);
    return text;
}

// A DS2413's outputs and the levels of its pins, as owserver names them.
void fillSwitch(Reading& reading, const Ds2413State& state) {
    reading.values = switchValues(reading.romId, outputsOf(state));
}

Reading switchReading(CycleBus& bus, const QString& romId) {
    return readSlave(bus, romId, readDs2413, fillSwitch);
}

// A DS2408's eight outputs and pins, named as the DS2413's are.
void fillEightSwitch(Reading& reading, const Ds2408State& state) {
    reading.values = switchValues(reading.romId, outputsOf(state));
}

Reading eightSwitchReading(CycleBus& bus, const QString& romId) {
    return readSlave(bus, romId, readDs2408, fillEightSwitch);
}

// The outputs that are on, by number.
QString eightSwitchText(const Reading& reading) {
    if (reading.values.size() < kDs2408Channels)
        return QStringLiteral("?");
    QStringList on;
    for (int channel = 0; channel < kDs2408Channels; ++channel) {
        if (reading.values[channel].value != 0)
            on << QString::number(channel);
    }
    return on.isEmpty() ? QStringLiteral("alle aus") : QStringLiteral("ein: ") + on.join(u", ");
}

QString switchText(const Reading& reading) {
    if (reading.values.size() < kDs2413Channels)
        return QStringLiteral("?");
    const auto word = [](double on) {
        return on != 0 ? QStringLiteral("ein") : QStringLiteral("aus");
    };
    return QStringLiteral("A %1 / B %2")
        .arg(word(reading.values[0].value), word(reading.values[1].value));
}

// What the list shows of a counter's reading where a sensor shows its temperature.
QString counterText(const Reading& reading) {
    if (reading.values.size() != 2)
        return QStringLiteral("?");
    return QStringLiteral("A %1 / B %2")
        .arg(qint64(reading.values[0].value))
        .arg(qint64(reading.values[1].value));
}

// The families a cycle reads beside the thermometers, each row by a read of its own.
struct OtherFamily {
    bool (*is)(const QString& romId);
    Reading (*read)(CycleBus& bus, const QString& romId);
    QString (*text)(const Reading& reading); // what the list shows where a sensor's temperature is
    int transactions;                        // on a healthy bus
};

const OtherFamily kOtherFamilies[] = {
    {isDs2423, counterReading, counterText, kCounterTransactions},
    // Read and counted with every other DS2438, once per device.
    {isDs2438, monitorReading, monitorText, 0},
    {isDs2413, switchReading, switchText, kSwitchTransactions},
    {isDs2408, eightSwitchReading, eightSwitchText, kEightSwitchTransactions},
};

const OtherFamily* otherFamilyOf(const SlaveTable& table, int row) {
    if (!table.inUse(row))
        return nullptr;
    for (const OtherFamily& family : kOtherFamilies) {
        if (family.is(table.SLAVE_ROM[row]))
            return &family;
    }
    return nullptr;
}

bool isOtherRow(const SlaveTable& table, int row) {
    return otherFamilyOf(table, row) != nullptr;
}

bool isMonitorRow(const SlaveTable& table, int row) {
    return table.inUse(row) && isDs2438(table.SLAVE_ROM[row]);
}

QStringList monitorIds(const SlaveTable& table) {
    QStringList ids;
    for (int row = 0; row < SlaveTable::kRowCount; ++row) {
        if (isMonitorRow(table, row) && !ids.contains(table.SLAVE_ROM[row]))
            ids.append(table.SLAVE_ROM[row]);
    }
    return ids;
}

// Every DS2438's temperature converts with the thermometers'; without them it waits its own.
Clock::Duration temperatureWait(const SlaveTable& table) {
    const Clock::Duration sensors = conversionWait(table);
    return rowCount(table, isMonitorRow) > 0
               ? std::max<Clock::Duration>(sensors, kMonitorConversion)
               : sensors;
}

// Keeps a reading of another family in its row: its text where a sensor's temperature stands,
// its verdict in the slave's health.
void storeOtherReading(SlaveTable& table, int row, const OtherFamily& family,
                       const Reading& reading) {
    table.SLAVE_TEMPERATURE[row] = family.text(reading);
    table.health[reading.romId].record(reading.verdict);
}

} // namespace

bool measureOtherSlave(Station& station, int row, const QString& romId) {
    const OtherFamily* family = otherFamilyOf(station.table, row);
    if (!family || station.table.SLAVE_ROM[row] != romId)
        return false;
    CycleBus bus{station, station.messages};
    bus.checked = BUS_CHECK(station.link, station.messages) == 1;
    // A monitor on its own converts on its own, addressed, rather than with the whole bus.
    if (isDs2438(romId) && bus.reachable()) {
        Ds2438Outcome outcome;
        outcome.reading = readDs2438(station, romId, &outcome.silent);
        bus.monitors.insert(romId, outcome);
    }
    const Reading reading = family->read(bus, romId);
    if (station.link.ending())
        return true;
    storeOtherReading(station.table, row, *family, reading);
    return true;
}

std::optional<QList<Reading>> runMeasuringCycle(Station& station, SlaveListRenderer& list,
                                                MessageSink& messages, qint64 timeMs) {
    SlaveTable& table = station.table;
    CommandLink& link = station.link;
    const int converters = rowCount(table, isSensorRow) + rowCount(table, isMonitorRow);
    if (converters + rowCount(table, isOtherRow) == 0)
        return QList<Reading>();

    // Taken before the reads below store new scratchpads.
    const Clock::Duration wait = temperatureWait(table);
    CycleBus bus{station, messages};
    bus.timeMs = timeMs;
    bus.checked = BUS_CHECK(link, messages) == 1;
    // Every sensor at once: one conversion wait for the whole bus instead of one per row.
    const bool converting = bus.checked && converters > 0 && startEveryConversion(link, messages);
    if (converting) {
        link.wait(wait);
        const QStringList monitors = monitorIds(table);
        const QList<Ds2438Outcome> outcomes = readEveryDs2438(station, messages, monitors);
        for (int index = 0; index < monitors.size(); ++index)
            bus.monitors.insert(monitors[index], outcomes[index]);
    }

    QList<Reading> readings;
    for (int row = 0; row < SlaveTable::kRowCount; ++row) {
        if (link.ending())
            return std::nullopt;
        // A copy: the row may change while a read waits for the bus.
        const QString romId = table.SLAVE_ROM[row];
        if (const OtherFamily* family = otherFamilyOf(table, row)) {
            const Reading reading = family->read(bus, romId);
            if (link.ending())
                return std::nullopt;
            storeOtherReading(table, row, *family, reading);
            readings.append(reading);
            continue;
        }
        if (!isSensorRow(table, row))
            continue;
        // An interface out of reach would only time out once more per row, and be told again.
        const QString scratchpad =
            converting && link.answering()
                ? readAddressedScratchpad(link, messages,
                                          [&] { return addressSlave(link, messages, romId); })
                : kUnreadScratchpad;
        if (link.ending())
            return std::nullopt;
        storeScratchpadRead(table, row, romId, scratchpad);
        readings.append(readingOf(timeMs, romId, scratchpad));
    }
    list.refreshKeepingSelection();
    return readings;
}

int cycleTransactions(const SlaveTable& table) {
    const int sensors = rowCount(table, isSensorRow);
    const int monitors = monitorIds(table).size();
    int others = 0;
    for (int row = 0; row < SlaveTable::kRowCount; ++row) {
        if (const OtherFamily* family = otherFamilyOf(table, row))
            others += family->transactions;
    }
    if (sensors == 0 && monitors == 0 && others == 0)
        return 0;
    const bool converting = sensors + monitors > 0;
    return kCheckTransactions + (converting ? kConvertTransactions : 0) +
           (monitors > 0 ? kMonitorsConvertTransactions : 0) + sensors * kReadTransactions +
           monitors * kMonitorTransactions + others;
}

std::chrono::milliseconds cycleWireTime(const SlaveTable& table) {
    const int transactions = cycleTransactions(table);
    if (transactions == 0)
        return std::chrono::milliseconds(0);
    Clock::Duration waits = temperatureWait(table);
    if (rowCount(table, isMonitorRow) > 0)
        waits += 2 * kMonitorConversion;
    return std::chrono::ceil<std::chrono::milliseconds>(waits +
                                                        transactions * CommandLink::kWireTime);
}

int shortestIntervalSeconds(const SlaveTable& table) {
    // A series never runs faster than once a second, also over a bus without sensors.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(cycleWireTime(table));
    return std::max(1, static_cast<int>(seconds.count()));
}

} // namespace quentaris
