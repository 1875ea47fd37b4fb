#include "owserver/BusNamespace.h"

#include "counters/Ds2423Counter.h"
#include "humidity/Ds2438Monitor.h"
#include "owserver/BusWork.h"
#include "owserver/Protocol.h"
#include "owserver/ValueFormat.h"
#include "registry/Station.h"
#include "rom/OneWireCommands.h"
#include "sensors/ScratchpadCheck.h"
#include "sensors/ScratchpadText.h"
#include "sensors/SensorFamily.h"
#include "sensors/SensorSettings.h"
#include "sensors/TemperatureText.h"
#include "switches/Ds2408Switch.h"
#include "switches/Ds2413Switch.h"

#include <algorithm>
#include <cmath>

namespace quentaris::owserver {

namespace {

using Place = BusPath::Place;

constexpr int kScratchpadBytes = 9;
const QByteArray kNoLocator = "FFFFFFFFFFFFFFFF";

bool isSensor(const RomBytes& code) {
    return sensorRegisterUnit(romIdText(code)).has_value();
}

// A scratchpad that came back but cannot be trusted, or none that came.
Reply unreadable(const QString& scratchpad) {
    return scratchpad == kUnreadScratchpad || scratchpad == kUndrivenScratchpad
               ? Reply::failed(status::kBusError)
               : Reply::failed(status::kBadValue);
}

// The temperature of a scratchpad read, when it is the checked reading of a sensor; a reading
// that is anything else (damaged, the power-on value) is an error, never a number.
Reply reading(const QString& romId, const QString& scratchpad, quint32 flags) {
    const std::optional<ReadingOutcome> outcome = readingOutcome(romId, scratchpad);
    if (outcome == ReadingOutcome::Checked)
        return Reply::value(temperatureValue(*temperatureCelsius(romId, scratchpad), flags));
    return outcome == ReadingOutcome::NoAnswer ? Reply::failed(status::kBusError)
                                               : Reply::failed(status::kBadValue);
}

QByteArray codeBytes(const RomBytes& code) {
    return QByteArray(reinterpret_cast<const char*>(code.data()), qsizetype(code.size()));
}

} // namespace

BusNamespace::BusNamespace(Station& station, bool writable)
    : station_(station), writable_(writable) {}

Clock::Duration BusNamespace::now() const {
    return station_.link.clock().now();
}

std::optional<Reply> BusNamespace::answerFromMemory(const Request& request,
                                                    Clock::Duration arrival) {
    return answer(request, arrival, nullptr);
}

Reply BusNamespace::answerOnBus(const Request& request, Clock::Duration arrival, BusWork& bus) {
    return *answer(request, arrival, &bus);
}

std::optional<Reply> BusNamespace::answer(const Request& request, Clock::Duration arrival,
                                          BusWork* bus) {
    switch (static_cast<MessageType>(request.type)) {
    case MessageType::Nop:
        return Reply::done();
    case MessageType::Read:
    case MessageType::Write:
        // Bytes that no value has cost no look-up, and the bus nothing.
        if (const std::optional<qint32> error = windowError(request))
            return Reply::failed(*error);
        break;
    case MessageType::Dir:
    case MessageType::Present:
    case MessageType::DirAll:
    case MessageType::Get:
    case MessageType::DirAllSlash:
    case MessageType::GetSlash:
        break;
    default:
        return Reply::failed(status::kUnknownMessage);
    }
    const std::optional<BusPath> path = parsePath(request.path);
    if (!path)
        return Reply::failed(status::kNotFound);
    bool busNeeded = false;
    const Question question{request, *path,
                            arrival, path->uncached || (request.flags & flag::kUncached) != 0,
                            bus,     busNeeded};
    const Reply reply = answerQuestion(question);
    if (busNeeded)
        return std::nullopt;
    return reply;
}

BusWork* BusNamespace::busOf(const Question& question) {
    if (!question.bus)
        question.busNeeded = true;
    return question.bus;
}

const BusNamespace::SensorMemory* BusNamespace::memoryOf(const QString& romId) const {
    const auto found = sensors_.constFind(romId);
    return found == sensors_.cend() ? nullptr : &*found;
}

Reply BusNamespace::answerQuestion(const Question& question) {
    switch (question.path.place) {
    case Place::Root:
    case Place::Simultaneous:
    case Place::Alarm:
        return directoryAnswer(question);
    case Place::SimultaneousProperty: {
        if (question.path.property != "temperature")
            return Reply::failed(status::kNotFound);
        switch (static_cast<MessageType>(question.request.type)) {
        case MessageType::Write:
            return writeAnswer(question, std::nullopt);
        case MessageType::Present:
            return Reply::presence(QByteArray(8, '\0'));
        case MessageType::Dir:
        case MessageType::DirAll:
        case MessageType::DirAllSlash:
            return Reply::failed(status::kNotDirectory);
        default:
            // Written, it converts; read, it tells nothing more than owserver's.
            return Reply::value("0");
        }
    }
    case Place::Device:
    case Place::Property:
        return deviceAnswer(question);
    }
    Q_UNREACHABLE();
}

Reply BusNamespace::directoryAnswer(const Question& question) {
    switch (static_cast<MessageType>(question.request.type)) {
    case MessageType::Read:
        return Reply::failed(status::kIsDirectory);
    case MessageType::Write:
        return writeAnswer(question, std::nullopt);
    case MessageType::Present:
        return Reply::presence(QByteArray(8, '\0'));
    default:
        return listingOf(question);
    }
}

std::optional<QList<RomBytes>> BusNamespace::listing(const Question& question, bool sinceArrival) {
    if (listing_ && (sinceArrival ? listing_->madeAt > question.arrival
                                  : now() - listing_->madeAt <= kListingLife))
        return listing_->codes;
    BusWork* bus = busOf(question);
    if (!bus)
        return std::nullopt;
    const std::optional<QList<RomBytes>> found = bus->search(onewire::kSearchRom);
    if (!found)
        return std::nullopt;
    listing_ = Listing{*found, now()};
    return found;
}

Reply BusNamespace::listingOf(const Question& question) {
    const quint32 flags = question.request.flags;
    const QByteArray& prefix = question.path.prefix;
    QList<ListingEntry> entries;
    switch (question.path.place) {
    case Place::Root: {
        const std::optional<QList<RomBytes>> codes = listing(question, question.uncached);
        if (!codes)
            return Reply::failed(status::kBusError);
        qint32 abilities = 0;
        for (const RomBytes& code : *codes) {
            entries.append({prefix + '/' + deviceName(code, flags), true});
            abilities |= deviceAbilities(code);
        }
        if (flags & flag::kSpecialDirectories) {
            if (!question.path.uncached)
                entries.append({"/uncached", true});
            entries.append({prefix + "/simultaneous", true});
            entries.append({prefix + "/alarm", true});
        }
        return Reply::listing(entries, abilities);
    }
    case Place::Simultaneous:
        return Reply::listing({{prefix + "/temperature", false}}, 0);
    case Place::Alarm: {
        BusWork* bus = busOf(question);
        if (!bus)
            return Reply::failed(status::kBusError);
        const std::optional<QList<RomBytes>> codes = bus->search(onewire::kAlarmSearch);
        if (!codes)
            return Reply::failed(status::kBusError);
        for (const RomBytes& code : *codes)
            entries.append({prefix + '/' + deviceName(code, flags), true});
        return Reply::listing(entries, 0);
    }
    default:
        Q_UNREACHABLE();
    }
}

Reply BusNamespace::deviceAnswer(const Question& question) {
    const auto type = static_cast<MessageType>(question.request.type);
    const RomBytes& code = question.path.code;
    const bool property = question.path.place == Place::Property;
    const std::optional<PropertyInfo> info =
        property ? devicePropertyOf(code, question.path.property) : std::nullopt;
    // Whether the device is there now matters only to a question of its presence.
    const bool presence =
        type == MessageType::Present || (info && info->property == Property::Present);
    const std::optional<QList<RomBytes>> codes = listing(question, presence && question.uncached);
    if (!codes)
        return Reply::failed(status::kBusError);
    if (!codes->contains(code) || (property && !info))
        return Reply::failed(status::kNotFound);

    if (type == MessageType::Present)
        return Reply::presence(codeBytes(code));
    if (type == MessageType::Write)
        return property ? writeAnswer(question, info) : writeAnswer(question, std::nullopt);
    if (!property) {
        if (type == MessageType::Read)
            return Reply::failed(status::kIsDirectory);
        QList<ListingEntry> entries;
        for (const PropertyInfo& each : devicePropertiesOf(code)) {
            if (each.listed)
                entries.append({question.path.prefix + '/' + each.name, false});
        }
        return Reply::listing(entries, 0);
    }
    if (type == MessageType::Dir || type == MessageType::DirAll || type == MessageType::DirAllSlash)
        return Reply::failed(status::kNotDirectory);
    return propertyValue(question, code, info->property);
}

Reply BusNamespace::propertyValue(const Question& question, const RomBytes& code,
                                  Property property) {
    const QString romId = romIdText(code);
    switch (property) {
    case Property::Address:
        return Reply::value(hexOf(code, 0, 8, false));
    case Property::RAddress:
        return Reply::value(hexOf(code, 0, 8, true));
    case Property::Id:
        return Reply::value(hexOf(code, 1, 6, false));
    case Property::RId:
        return Reply::value(hexOf(code, 1, 6, true));
    case Property::Crc8:
        return Reply::value(hexOf(code, 7, 1, false));
    case Property::Family:
        return Reply::value(hexOf(code, 0, 1, false));
    case Property::Locator:
    case Property::RLocator:
        return Reply::value(kNoLocator);
    case Property::Alias:
        return Reply::value({});
    case Property::Type:
        return Reply::value(chipName(code));
    case Property::Present:
        return Reply::value("1");
    case Property::Temperature:
        return temperature(question, romId);
    case Property::FastTemp:
    case Property::Temperature9:
    case Property::Temperature10:
    case Property::Temperature11:
    case Property::Temperature12:
        return temperatureAtResolution(question, romId, *readingResolution(property));
    case Property::LatestTemp:
        return latestTemperature(question, romId);
    case Property::Scratchpad:
    case Property::TempHigh:
    case Property::TempLow:
    case Property::TempRes:
        return scratchpadValue(question, romId, property);
    case Property::Power:
        return power(question, romId);
    case Property::PioByte:
    case Property::PioAll:
    case Property::PioA:
    case Property::PioB:
    case Property::SensedByte:
    case Property::SensedAll:
    case Property::SensedA:
    case Property::SensedB:
    case Property::Pio0:
    case Property::Pio1:
    case Property::Pio2:
    case Property::Pio3:
    case Property::Pio4:
    case Property::Pio5:
    case Property::Pio6:
    case Property::Pio7:
    case Property::Sensed0:
    case Property::Sensed1:
    case Property::Sensed2:
    case Property::Sensed3:
    case Property::Sensed4:
    case Property::Sensed5:
    case Property::Sensed6:
    case Property::Sensed7:
    case Property::LatchByte:
    case Property::LatchAll:
    case Property::Latch0:
    case Property::Latch1:
    case Property::Latch2:
    case Property::Latch3:
    case Property::Latch4:
    case Property::Latch5:
    case Property::Latch6:
    case Property::Latch7:
        return switchValue(question, romId, property);
    case Property::CounterAll:
    case Property::CounterA:
    case Property::CounterB:
        return counterValue(question, romId, property);
    case Property::Memory:
        return ds2423Memory(question, romId);
    case Property::MonitorTemperature:
    case Property::Vad:
    case Property::Vdd:
    case Property::Humidity:
        return monitorValue(question, romId, property);
    }
    Q_UNREACHABLE();
}

std::optional<Clock::Duration> BusNamespace::latestConversion(const QString& romId) const {
    const SensorMemory* memory = memoryOf(romId);
    std::optional<Clock::Duration> latest = everyConvertedAt_;
    if (memory && memory->convertedAt && (!latest || *memory->convertedAt > *latest))
        latest = memory->convertedAt;
    if (latest && memory && memory->otherResolutionAt && *memory->otherResolutionAt >= *latest)
        return std::nullopt;
    return latest;
}

bool BusNamespace::conversionServes(const QString& romId, bool uncached,
                                    Clock::Duration arrival) const {
    const std::optional<Clock::Duration> latest = latestConversion(romId);
    if (!latest)
        return false;
    if (uncached)
        return *latest > arrival;
    // A series' cycle lasts as long as its interval, a conversion of the server's own 15 s.
    const SensorMemory* memory = memoryOf(romId);
    const Clock::Duration life =
        memory && memory->convertedAt == latest ? memory->life : Clock::Duration(kVolatileLife);
    return now() - *latest <= life;
}

bool BusNamespace::needsConversion(const Request& request, Clock::Duration arrival) const {
    const std::optional<BusPath> path = parsePath(request.path);
    if (!path || path->place != Place::Property || path->property != "temperature" ||
        !isSensor(path->code))
        return false;
    const auto type = static_cast<MessageType>(request.type);
    if (type != MessageType::Read && type != MessageType::Get && type != MessageType::GetSlash)
        return false;
    const bool uncached = path->uncached || (request.flags & flag::kUncached) != 0;
    return !conversionServes(romIdText(path->code), uncached, arrival);
}

Reply BusNamespace::temperature(const Question& question, const QString& romId) {
    const quint32 flags = question.request.flags;
    if (const SensorMemory* memory = memoryOf(romId); memory && memory->convertedRead) {
        const ScratchpadRead& read = *memory->convertedRead;
        const bool usable = question.uncached ? conversionServes(romId, true, question.arrival) &&
                                                    read.at >= *latestConversion(romId)
                                              : now() - read.at <= memory->life;
        if (usable)
            return reading(romId, read.text, flags);
    }
    BusWork* bus = busOf(question);
    if (!bus)
        return Reply::failed(status::kBusError);
    if (!conversionServes(romId, question.uncached, question.arrival) && !convertEverySensor(*bus))
        return Reply::failed(status::kBusError);
    return reading(romId, readScratchpad(*bus, romId), flags);
}

Reply BusNamespace::temperatureAtResolution(const Question& question, const QString& romId,
                                            int bits) {
    const quint32 flags = question.request.flags;
    if (const SensorMemory* memory = memoryOf(romId)) {
        const auto read = memory->resolutionReads.constFind(bits);
        if (read != memory->resolutionReads.cend() &&
            (question.uncached ? read->at > question.arrival : now() - read->at <= kVolatileLife))
            return reading(romId, read->text, flags);
    }
    const std::optional<QString> current = recentScratchpad(question, romId, kStableLife);
    BusWork* bus = busOf(question);
    if (!current || !bus)
        return Reply::failed(status::kBusError);
    const std::optional<SensorSettings> settings = scratchpadSettings(romId, *current);
    if (!settings)
        return unreadable(*current);

    // The sensor converts at the resolution asked, then gets its own back: nothing stays changed.
    const auto high = static_cast<quint8>(settings->alarmHigh);
    const auto low = static_cast<quint8>(settings->alarmLow);
    const int own = settings->resolutionBits;
    if (own != bits && !bus->writeScratchpad(romId, high, low, configRegister(bits)))
        return Reply::failed(status::kBusError);
    const bool converted = bus->convertSensor(romId, conversionTime(bits));
    if (converted) {
        SensorMemory& memory = sensors_[romId];
        if (own == bits) {
            memory.convertedAt = now();
            memory.life = kVolatileLife;
        } else {
            // From now on its scratchpad holds a conversion at another resolution.
            memory.otherResolutionAt = now();
        }
    }
    // At its own resolution the read is the sensor's reading as any other; at another, its
    // configuration byte says what it is no longer.
    const QString text = !converted    ? kUnreadScratchpad
                         : own == bits ? readScratchpad(*bus, romId)
                                       : bus->readScratchpad(romId);
    if (own != bits && !bus->writeScratchpad(romId, high, low, configRegister(own)))
        return Reply::failed(status::kBusError);
    if (!converted)
        return Reply::failed(status::kBusError);
    if (scratchpadPassesCheck(text))
        sensors_[romId].resolutionReads[bits] = {text, now()};
    return reading(romId, text, flags);
}

Reply BusNamespace::latestTemperature(const Question& question, const QString& romId) {
    const SensorMemory* memory = memoryOf(romId);
    if (!question.uncached && memory && memory->convertedRead &&
        now() - memory->convertedRead->at <= memory->life)
        return reading(romId, memory->convertedRead->text, question.request.flags);
    BusWork* bus = busOf(question);
    if (!bus)
        return Reply::failed(status::kBusError);
    return reading(romId, readScratchpad(*bus, romId), question.request.flags);
}

Reply BusNamespace::scratchpadValue(const Question& question, const QString& romId,
                                    Property property) {
    const bool volatileValue = property == Property::Scratchpad;
    const std::optional<QString> text =
        recentScratchpad(question, romId, volatileValue ? kVolatileLife : kStableLife);
    if (!text)
        return Reply::failed(status::kBusError);
    const std::optional<SensorSettings> settings = scratchpadSettings(romId, *text);
    if (!settings)
        return unreadable(*text);
    const quint32 flags = question.request.flags;
    switch (property) {
    case Property::Scratchpad: {
        QByteArray bytes;
        for (int index = 0; index < kScratchpadBytes; ++index)
            bytes += static_cast<char>(scratchpadByte(*text, index).value_or(0));
        return Reply::value(bytes);
    }
    case Property::TempHigh:
        return Reply::value(temperatureValue(settings->alarmHigh, flags));
    case Property::TempLow:
        return Reply::value(temperatureValue(settings->alarmLow, flags));
    case Property::TempRes:
        return Reply::value(integerValue(settings->resolutionBits, flags));
    default:
        Q_UNREACHABLE();
    }
}

Reply BusNamespace::power(const Question& question, const QString& romId) {
    const SensorMemory* memory = memoryOf(romId);
    std::optional<bool> parasite;
    if (!question.uncached && memory && memory->parasite &&
        now() - memory->powerReadAt <= kStableLife)
        parasite = memory->parasite;
    if (!parasite) {
        BusWork* bus = busOf(question);
        if (!bus)
            return Reply::failed(status::kBusError);
        parasite = bus->readParasitePower(romId);
        if (!parasite)
            return Reply::failed(status::kBusError);
        SensorMemory& known = sensors_[romId];
        known.parasite = parasite;
        known.powerReadAt = now();
    }
    return Reply::value(*parasite ? "0" : "1");
}

Reply BusNamespace::switchValue(const Question& question, const QString& romId, Property property) {
    BusWork* bus = busOf(question);
    if (!bus || !bus->ready())
        return Reply::failed(status::kBusError);
    // As owserver gives them: an output that conducts is 1, a pin that is high is 1, an activity
    // latch that is set is 1; channel 0 (A) is bit 0.
    std::optional<quint8> byte;
    int channels = kDs2413Channels;
    if (isDs2408(romId)) {
        channels = kDs2408Channels;
        if (const std::optional<Ds2408State> state = readDs2408(station_, romId))
            byte = isOutputProperty(property)   ? state->outputsOn()
                   : isSensedProperty(property) ? state->sensed
                                                : state->activity;
    } else if (const std::optional<Ds2413State> state = readDs2413(station_, romId)) {
        const std::array<bool, kDs2413Channels>& bits =
            isOutputProperty(property) ? state->outputOn : state->sensedHigh;
        byte = (bits[0] ? 1 : 0) | (bits[1] ? 2 : 0);
    }
    if (!byte)
        return Reply::failed(station_.link.answering() ? status::kBadValue : status::kBusError);
    const auto bit = [&](int channel) { return QByteArray(((*byte >> channel) & 1) ? "1" : "0"); };
    if (const std::optional<int> channel = switchChannel(property))
        return Reply::value(bit(*channel));
    if (property == Property::PioAll || property == Property::SensedAll ||
        property == Property::LatchAll) {
        QByteArrayList bits;
        for (int channel = 0; channel < channels; ++channel)
            bits.append(bit(channel));
        return Reply::value(bits.join(','));
    }
    return Reply::value(integerValue(*byte, question.request.flags));
}

Reply BusNamespace::counterValue(const Question& question, const QString& romId,
                                 Property property) {
    BusWork* bus = busOf(question);
    if (!bus || !bus->ready())
        return Reply::failed(status::kBusError);
    const std::optional<Ds2423Counters> counters = readDs2423Counters(station_, romId);
    if (!counters)
        return Reply::failed(station_.link.answering() ? status::kBadValue : status::kBusError);
    const quint32 flags = question.request.flags;
    const std::optional<int> index = counterIndex(property);
    if (index)
        return Reply::value(integerValue(*index == 0 ? counters->a : counters->b, flags));
    return Reply::value(integerValue(counters->a, flags) + ',' + integerValue(counters->b, flags));
}

Reply BusNamespace::monitorValue(const Question& question, const QString& romId,
                                 Property property) {
    BusWork* bus = busOf(question);
    if (!bus || !bus->ready())
        return Reply::failed(status::kBusError);
    const quint32 flags = question.request.flags;
    std::optional<double> value;
    switch (property) {
    case Property::MonitorTemperature:
        value = readDs2438Temperature(station_, romId);
        if (value)
            return Reply::value(temperatureValue(*value, flags));
        break;
    case Property::Vad:
    case Property::Vdd:
        value = readDs2438Voltage(station_, romId,
                                  property == Property::Vad ? Ds2438Input::Vad : Ds2438Input::Vdd);
        break;
    case Property::Humidity:
        if (const std::optional<Ds2438Reading> reading = readDs2438(station_, romId)) {
            value = hih4000Humidity(reading->vad, reading->vdd, reading->celsius);
            // Read well, but no supply to tell a humidity by.
            if (!value)
                return Reply::failed(status::kBadValue);
        }
        break;
    default:
        Q_UNREACHABLE();
    }
    if (!value)
        return Reply::failed(station_.link.answering() ? status::kBadValue : status::kBusError);
    return Reply::value(numberValue(*value, flags));
}

Reply BusNamespace::ds2423Memory(const Question& question, const QString& romId) {
    BusWork* bus = busOf(question);
    if (!bus || !bus->ready())
        return Reply::failed(status::kBusError);
    const std::optional<QList<Ds2423Page>> pages =
        readDs2423Pages(station_, romId, 0, kDs2423Pages);
    if (!pages)
        return Reply::failed(station_.link.answering() ? status::kBadValue : status::kBusError);
    QByteArray memory;
    for (const Ds2423Page& page : *pages)
        memory += page.data;
    return Reply::value(memory);
}

Reply BusNamespace::writeSwitch(const Question& question, const QString& romId, Property property,
                                double value) {
    if (value != 0 && value != 1)
        return Reply::failed(status::kBadValue);
    BusWork* bus = busOf(question);
    if (!bus || !bus->ready())
        return Reply::failed(status::kBusError);
    const int channel = *switchChannel(property);
    const SwitchResult result = isDs2408(romId)
                                    ? switchDs2408(station_, romId, channel, value == 1).result
                                    : switchDs2413(station_, romId, channel, value == 1).result;
    return result == SwitchResult::Done ? Reply::done() : Reply::failed(status::kBusError);
}

Reply BusNamespace::writeAnswer(const Question& question,
                                const std::optional<PropertyInfo>& property) {
    if (!writable_ || (question.request.flags & flag::kSafeMode))
        return Reply::failed(status::kReadOnly);
    if (question.path.isDirectory())
        return Reply::failed(status::kIsDirectory);
    bool number = false;
    const double value = question.request.value.trimmed().toDouble(&number);
    if (!number || !std::isfinite(value))
        return Reply::failed(status::kBadValue);
    if (!property) {
        // /simultaneous/temperature: 1 converts every sensor, 0 does nothing.
        if (value == 0)
            return Reply::done();
        if (value != 1)
            return Reply::failed(status::kBadValue);
        BusWork* bus = busOf(question);
        if (!bus || !convertEverySensor(*bus))
            return Reply::failed(status::kBusError);
        return Reply::done();
    }
    const Property written = property->property;
    if (written == Property::PioA || written == Property::PioB ||
        (written >= Property::Pio0 && written <= Property::Pio7))
        return writeSwitch(question, romIdText(question.path.code), written, value);
    if (written != Property::TempHigh && written != Property::TempLow &&
        written != Property::TempRes)
        return Reply::failed(status::kNotWritable);
    return writeSetting(question, romIdText(question.path.code), written, value);
}

Reply BusNamespace::writeSetting(const Question& question, const QString& romId, Property property,
                                 double value) {
    // Limits are whole degrees in the client's scale; the resolution is a whole number of bits.
    const double celsius = std::round(celsiusOf(value, question.request.flags));
    if (property == Property::TempRes &&
        (value != std::round(value) || value < kLowestResolution || value > kHighestResolution))
        return Reply::failed(status::kBadValue);
    if (property != Property::TempRes &&
        (celsius < kLowestAlarmLimit || celsius > kHighestAlarmLimit))
        return Reply::failed(status::kBadValue);
    BusWork* bus = busOf(question);
    if (!bus || !bus->ready())
        return Reply::failed(status::kBusError);
    // The setting not written keeps what the sensor holds now.
    const QString scratchpad = readScratchpad(*bus, romId);
    const std::optional<SensorSettings> current = scratchpadSettings(romId, scratchpad);
    if (!current)
        return unreadable(scratchpad);
    SensorSettings wanted = *current;
    if (property == Property::TempHigh)
        wanted.alarmHigh = int(celsius);
    else if (property == Property::TempLow)
        wanted.alarmLow = int(celsius);
    else
        wanted.resolutionBits = int(value);
    if (wanted.alarmLow > wanted.alarmHigh)
        return Reply::failed(status::kBadValue);

    const SettingOutcome outcome = applySensorSettings(station_, romId, wanted);
    // Whatever came of it, the sensor's settings are asked of the bus next time.
    sensors_[romId].read.reset();
    return outcome.result == SettingResult::Done ? Reply::done() : Reply::failed(status::kBusError);
}

QString BusNamespace::readScratchpad(BusWork& bus, const QString& romId) {
    const QString text = bus.readScratchpad(romId);
    if (scratchpadPassesCheck(text)) {
        SensorMemory& memory = sensors_[romId];
        memory.read = ScratchpadRead{text, now()};
        // Its temperature register holds the last conversion at its own resolution.
        if (latestConversion(romId))
            memory.convertedRead = memory.read;
    }
    return text;
}

std::optional<QString> BusNamespace::recentScratchpad(const Question& question,
                                                      const QString& romId, Clock::Duration life) {
    const SensorMemory* memory = memoryOf(romId);
    if (!question.uncached && memory && memory->read && now() - memory->read->at <= life)
        return memory->read->text;
    BusWork* bus = busOf(question);
    if (!bus)
        return std::nullopt;
    return readScratchpad(*bus, romId);
}

Clock::Duration BusNamespace::conversionWait() const {
    // Without a scratchpad that tells the resolution, the longest conversion.
    Clock::Duration slowest{0};
    const QList<RomBytes> codes = listing_ ? listing_->codes : QList<RomBytes>();
    for (const RomBytes& code : codes) {
        if (!isSensor(code))
            continue;
        const QString romId = romIdText(code);
        const SensorMemory* memory = memoryOf(romId);
        const std::optional<std::chrono::microseconds> time =
            memory && memory->read ? sensorConversionTime(romId, memory->read->text) : std::nullopt;
        slowest =
            std::max<Clock::Duration>(slowest, time.value_or(conversionTime(kHighestResolution)));
    }
    return slowest > Clock::Duration(0) ? slowest : conversionTime(kHighestResolution);
}

bool BusNamespace::convertEverySensor(BusWork& bus) {
    if (!bus.convertEverySensor(conversionWait()))
        return false;
    everyConvertedAt_ = now();
    return true;
}

void BusNamespace::takeReadings(const QList<Reading>& readings, Clock::Duration life) {
    const Clock::Duration at = now();
    for (const Reading& each : readings) {
        if (!scratchpadPassesCheck(each.scratchpad))
            continue;
        SensorMemory& memory = sensors_[each.romId];
        memory.read = memory.convertedRead = ScratchpadRead{each.scratchpad, at};
        memory.convertedAt = at;
        memory.life = std::max<Clock::Duration>(life, kVolatileLife);
    }
}

} // namespace quentaris::owserver
