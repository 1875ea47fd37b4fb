#include "humidity/Ds2438Monitor.h"

#include "link/BusCheck.h"
#include "link/BusCommands.h"
#include "link/ByteRun.h"
#include "link/CommandLink.h"
#include "link/SilentRead.h"
#include "registry/Station.h"
#include "rom/Crc8.h"
#include "rom/OneWireCommands.h"
#include "rom/RomCommands.h"
#include "rom/RomIdText.h"

#include <array>
#include <chrono>
#include <span>

namespace quentaris {

namespace {

constexpr quint8 kConvertT = 0x44;
constexpr quint8 kConvertV = 0xB4;
constexpr quint8 kWriteScratchpad = 0x4E;
constexpr quint8 kRecallMemory = 0xB8;
constexpr quint8 kReadScratchpad = 0xBE;
// Status/configuration bits a master sets: IAD, CA, EE, AD; AD set measures VDD.
constexpr quint8 kConfigurationBits = 0x0F;
constexpr quint8 kAdBit = 0x08;
// The datasheet's longest temperature and A/D conversion.
constexpr std::chrono::milliseconds kConversionTime{10};

using Page = std::array<quint8, 8>;

enum class Attempt { Read, Failed, Silent, BusFailed };

// How each step reaches the device: after a bus check of its own for a read on its own, after a
// plain reset within a cycle whose one bus check has passed.
enum class Addressing { Checked, Reset };

struct Access {
    Station& station;
    MessageSink& messages;
    Addressing addressing;
};

bool address(const Access& access, const QString& romId) {
    return access.addressing == Addressing::Checked
               ? checkedMatchRom(access.station.link, access.messages, romId)
               : addressSlave(access.station.link, access.messages, romId);
}

bool sendBytes(const Access& access, std::initializer_list<quint8> bytes) {
    ByteRun run;
    for (const quint8 byte : bytes)
        run.append(ByteOperation::write(byte));
    return exchangeBytesOrTell(access.station.link, access.messages, run).has_value();
}

// MATCH ROM and the bytes; false when the bus failed (told) or nobody gave a presence pulse.
bool send(const Access& access, const QString& romId, std::initializer_list<quint8> bytes) {
    return address(access, romId) && sendBytes(access, bytes);
}

bool convert(const Access& access, const QString& romId, quint8 command) {
    if (!send(access, romId, {command}))
        return false;
    access.station.link.wait(kConversionTime);
    return true;
}

// The command to every device at once (SKIP ROM after a reset), then the conversion's wait.
// The thermometers take CONVERT V (B4h) as READ POWER SUPPLY, which the next reset ends.
bool convertEvery(const Access& access, quint8 command) {
    CommandLink& link = access.station.link;
    if (sendOrTell(link, access.messages, bus::kResetPresence, 0) != bus::kPresence ||
        !sendBytes(access, {onewire::kSkipRom, command}))
        return false;
    link.wait(kConversionTime);
    return true;
}

// RECALL MEMORY and READ SCRATCHPAD of page 0, its CRC8 checked.
Attempt readPageZeroOnce(const Access& access, const QString& romId, Page& page) {
    // Without a presence pulse nobody answers; a link that failed has been told.
    if (!send(access, romId, {kRecallMemory, 0}) || !address(access, romId))
        return access.station.link.answering() ? Attempt::Silent : Attempt::BusFailed;
    ByteRun run{ByteOperation::write(kReadScratchpad), ByteOperation::write(0)};
    for (int index = 0; index < 9; ++index)
        run.append(ByteOperation::read());
    const std::optional<QByteArray> answers =
        exchangeBytesOrTell(access.station.link, access.messages, run);
    if (!answers)
        return Attempt::BusFailed;
    const QByteArray read = answers->mid(2);
    if (isSilentRead(read))
        return Attempt::Silent;
    const std::span<const quint8> bytes(reinterpret_cast<const quint8*>(read.constData()), 9);
    // Over the data and its own check byte the CRC is 0.
    if (crc8(bytes) != 0)
        return Attempt::Failed;
    std::copy_n(bytes.begin(), page.size(), page.begin());
    return Attempt::Read;
}

// The page, or why there is none.
struct PageRead {
    Attempt attempt = Attempt::Failed;
    Page page{};
};

PageRead readPageZero(const Access& access, const QString& romId) {
    PageRead read;
    read.attempt = readPageZeroOnce(access, romId, read.page);
    // A bit lost on a long cable is seldom lost twice; a bus that failed is not asked again.
    if (read.attempt == Attempt::Failed)
        read.attempt = readPageZeroOnce(access, romId, read.page);
    return read;
}

double celsiusOf(const Page& page) {
    // 1/256 degC in two's complement; the lowest 3 bits are always 0.
    return static_cast<qint16>(page[1] | (page[2] << 8)) / 256.0;
}

double voltsOf(const Page& page) {
    return ((page[4] & 0x03) << 8 | page[3]) / 100.0;
}

// The status byte that makes the device convert `input`, its other settings kept.
quint8 statusFor(Ds2438Input input, quint8 status) {
    const quint8 configuration = status & kConfigurationBits;
    return static_cast<quint8>(input == Ds2438Input::Vdd ? configuration | kAdBit
                                                         : configuration & ~kAdBit);
}

// The AD bit set for `input` when `status` shows it is not. The device converts what its
// scratchpad's AD bit asks for, as owserver relies on too; a COPY SCRATCHPAD each time would
// only wear the register's EEPROM, a cycle a minute for years.
bool chooseInput(const Access& access, const QString& romId, Ds2438Input input, quint8 status) {
    const quint8 wanted = statusFor(input, status);
    return wanted == (status & kConfigurationBits) ||
           send(access, romId, {kWriteScratchpad, 0, wanted});
}

// The voltage of `input` from page 0 read after its conversion; a device that kept the other
// input measured the wrong voltage.
std::optional<double> voltsRead(const PageRead& read, Ds2438Input input) {
    if (read.attempt != Attempt::Read ||
        ((read.page[0] & kAdBit) != 0) != (input == Ds2438Input::Vdd))
        return std::nullopt;
    return voltsOf(read.page);
}

// CONVERT V of `input`, right after a read of page 0 that gave its status byte.
std::optional<double> convertVoltage(const Access& access, const QString& romId, Ds2438Input input,
                                     quint8 status) {
    if (!chooseInput(access, romId, input, status) || !convert(access, romId, kConvertV))
        return std::nullopt;
    return voltsRead(readPageZero(access, romId), input);
}

} // namespace

bool isDs2438(const QString& romId) {
    const std::optional<RomBytes> code = romCodeOf(romId);
    return code && (*code)[0] == kDs2438Family;
}

std::optional<double> hih4000Humidity(double vad, double vdd, double celsius) {
    if (vdd <= 0)
        return std::nullopt;
    const double sensorHumidity = (vad / vdd - 0.16) / 0.0062;
    return sensorHumidity / (1.0546 - 0.00216 * celsius);
}

std::optional<double> readDs2438Temperature(Station& station, const QString& romId) {
    const Access access{station, station.messages, Addressing::Checked};
    if (!convert(access, romId, kConvertT))
        return std::nullopt;
    const PageRead read = readPageZero(access, romId);
    if (read.attempt != Attempt::Read)
        return std::nullopt;
    return celsiusOf(read.page);
}

std::optional<double> readDs2438Voltage(Station& station, const QString& romId, Ds2438Input input) {
    const Access access{station, station.messages, Addressing::Checked};
    const PageRead read = readPageZero(access, romId);
    if (read.attempt != Attempt::Read)
        return std::nullopt;
    return convertVoltage(access, romId, input, read.page[0]);
}

std::optional<Ds2438Reading> readDs2438(Station& station, const QString& romId, bool* silent) {
    const Access access{station, station.messages, Addressing::Checked};
    if (silent)
        *silent = false;
    if (!convert(access, romId, kConvertT))
        return std::nullopt;
    const PageRead read = readPageZero(access, romId);
    if (silent)
        *silent = read.attempt == Attempt::Silent;
    if (read.attempt != Attempt::Read)
        return std::nullopt;
    const std::optional<double> vad = convertVoltage(access, romId, Ds2438Input::Vad, read.page[0]);
    if (!vad)
        return std::nullopt;
    // VAD's read found AD clear, or it would have failed.
    const std::optional<double> vdd =
        convertVoltage(access, romId, Ds2438Input::Vdd, statusFor(Ds2438Input::Vad, read.page[0]));
    if (!vdd)
        return std::nullopt;
    return Ds2438Reading{celsiusOf(read.page), *vdd, *vad};
}

QList<Ds2438Outcome> readEveryDs2438(Station& station, MessageSink& messages,
                                     const QStringList& romIds) {
    const Access access{station, messages, Addressing::Reset};
    CommandLink& link = station.link;
    QList<Ds2438Outcome> outcomes(romIds.size());
    QList<Ds2438Reading> readings(romIds.size());
    // Whether to go on with the device after a read: what it gave, when it gave it.
    const auto read = [&](int index) -> std::optional<Page> {
        const PageRead page = readPageZero(access, romIds[index]);
        outcomes[index].silent = page.attempt == Attempt::Silent;
        if (page.attempt != Attempt::Read)
            return std::nullopt;
        return page.page;
    };
    // The devices whose temperature came and that now measure VAD.
    QList<int> measuring;
    for (int index = 0; index < romIds.size() && link.answering() && !link.ending(); ++index) {
        const std::optional<Page> page = read(index);
        if (!page)
            continue;
        readings[index].celsius = celsiusOf(*page);
        if (chooseInput(access, romIds[index], Ds2438Input::Vad, (*page)[0]))
            measuring.append(index);
    }
    for (const Ds2438Input input : {Ds2438Input::Vad, Ds2438Input::Vdd}) {
        if (measuring.isEmpty() || !link.answering() || link.ending() ||
            !convertEvery(access, kConvertV))
            return outcomes;
        QList<int> next;
        for (const int index : std::as_const(measuring)) {
            if (!link.answering() || link.ending())
                return outcomes;
            const std::optional<Page> page = read(index);
            const std::optional<double> volts =
                page ? voltsRead(PageRead{Attempt::Read, *page}, input) : std::nullopt;
            if (!volts)
                continue;
            if (input == Ds2438Input::Vad) {
                readings[index].vad = *volts;
                // Left measuring VDD at the end, its power-on setting.
                if (chooseInput(access, romIds[index], Ds2438Input::Vdd, (*page)[0]))
                    next.append(index);
            } else {
                readings[index].vdd = *volts;
                outcomes[index].reading = readings[index];
            }
        }
        measuring = next;
    }
    return outcomes;
}

} // namespace quentaris
