// The bus check, the ROM search (on the search accelerator, after the detection and the switch to
// 115200 baud) and a measuring cycle of the slaves found (MATCH ROM and READ SCRATCHPAD as runs
// of bytes) through a DS2480B whose answers the input garbles: each write of the host reaches a
// simulated DS2480B with two sensors, and one input byte decides what comes back: the answers as
// they are, none, some of them, bits flipped, a byte more, or the device starting afresh
// (unplugged and plugged in again, back at 9600 baud). Whatever comes back, the program ends,
// tells only its known messages, lists only well-formed codes and gives a reading for each
// sensor found; a device that gave every answer as it is finds exactly its slaves and reads each
// one's temperature, checked.

#include "RecordingListRenderer.h"
#include "RecordingMessages.h"
#include "RecordingSearchDisplay.h"
#include "Require.h"
#include "history/MeasuringCycle.h"
#include "link/BusCheck.h"
#include "registry/Station.h"
#include "rom/RomSearch.h"
#include "sim/Ds2480b.h"
#include "sim/ForwardingDevice.h"
#include "sim/RomCode.h"
#include "sim/SimulatedPort.h"
#include "sim/VirtualClock.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

const sim::RomCode kFirst = sim::romCode(0x28, 0xA1);
const sim::RomCode kSecond = sim::romCode(0x10, 0x3C);

// A DS2480B behind a line that the input garbles, one input byte per write of the host.
class GarbledDs2480b final : public sim::ForwardingDevice {
public:
    GarbledDs2480b(const uint8_t* data, size_t size)
        : ForwardingDevice(device_), next_(data), end_(data + size) {
        device_.bus().addSensor(kFirst, 21.5);
        device_.bus().addSensor(kSecond, -3.5);
    }

    QByteArray receive(const QByteArray& bytes) override {
        QByteArray answers = ForwardingDevice::receive(bytes);
        if (next_ == end_)
            return answers;
        const uint8_t instruction = *next_++;
        switch (instruction >> 5) {
        case 0:
            garbled_ = true;
            return {};
        case 1:
            garbled_ = true;
            return answers.left(instruction & 0x0F);
        case 2:
            if (!answers.isEmpty()) {
                garbled_ = true;
                answers[(instruction & 0x0F) % answers.size()] ^= char(1u << (instruction & 7));
            }
            return answers;
        case 3:
            garbled_ = true;
            return answers + char(instruction);
        case 4:
            garbled_ = true;
            device_.masterReset();
            return answers;
        default:
            return answers;
        }
    }

    bool garbled() const { return garbled_; }

private:
    sim::Ds2480b device_;
    const uint8_t* next_;
    const uint8_t* end_;
    bool garbled_ = false;
};

bool knownMessage(const QString& text) {
    static const QRegularExpression noSlave(QRegularExpression::anchoredPattern(
        QStringLiteral("A=B=1     ---> bit:\\d{1,2}   ([0-9A-F]{16})?")));
    // A pass that isolated a code found before: the bus changed under the search.
    static const QRegularExpression busChanged(QRegularExpression::anchoredPattern(
        QString::fromUtf8("Bus hat sich während der Suche geändert: [0-9A-F]{16} zweimal "
                          "gefunden\\. Bitte erneut suchen !")));
    return text == QStringLiteral("INTERFACE antwortet nicht !") ||
           text == QStringLiteral("Kurzschluss gegen GND ?") ||
           text == QStringLiteral("SLAVE antwortet nicht !") ||
           text == QStringLiteral("Byte nicht auf dem Bus: Kollision oder Kurzschluss ?") ||
           noSlave.match(text).hasMatch() || busChanged.match(text).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sim::VirtualClock clock;
    GarbledDs2480b device(data, size);
    sim::SimulatedPort port(device, clock);
    RecordingMessages messages;
    Station station(port, clock, messages, InterfaceKind::Ds2480b);
    RecordingSearchDisplay display;
    display.load();
    RecordingListRenderer renderer(station.table);

    SEARCH_ROM(station, display, renderer, false);

    for (const QString& text : messages.texts) {
        if (!knownMessage(text))
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
        REQUIRE(knownMessage(text));
    }
    REQUIRE(station.table.SLAVE_COUNT == display.found.size());
    static const QRegularExpression romId(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-F]{16}")));
    for (const QString& code : display.found)
        REQUIRE(romId.match(code).hasMatch());
    // Whatever the bus answers, no code is listed twice.
    REQUIRE(QSet<QString>(display.found.begin(), display.found.end()).size() ==
            display.found.size());
    const bool searchGarbled = device.garbled();
    if (!searchGarbled) {
        REQUIRE(messages.texts.isEmpty());
        REQUIRE(QSet<QString>(display.found.begin(), display.found.end()) ==
                (QSet<QString>{sim::romIdText(kFirst), sim::romIdText(kSecond)}));
    }

    const std::optional<QList<Reading>> readings =
        runMeasuringCycle(station, renderer, messages, 0);
    REQUIRE(readings.has_value());
    for (const QString& text : messages.texts)
        REQUIRE(knownMessage(text));
    if (!device.garbled()) {
        const QHash<QString, double> held{{sim::romIdText(kFirst), 21.5},
                                          {sim::romIdText(kSecond), -3.5}};
        REQUIRE(readings->size() == 2);
        for (const Reading& reading : *readings) {
            REQUIRE(reading.verdict == ReadingOutcome::Checked);
            REQUIRE(reading.celsius == held.value(reading.romId));
        }
    }
    return 0;
}
