// The ROM search against a bus interface that answers with arbitrary byte streams: no crash, no
// endless loop, and SLAVE_COUNT, the found list, the renderings and the table agree.
//
// Input: one byte of options (bit 0: "close when done" unchecked, bit 1: show the display), then
// what the interface does with each frame, one byte each:
//   00-F7  answers that byte
//   F8     stays silent         F9 xx  answers xx after the time-out
//   FA xx yy  answers xx, yy     FB     the next write fails
//   FC     vanishes: the port closes and the next open fails
//   FD     the next read fails   FE     noise: answers a byte that was waiting before the frame
//   FF xx  answers xx (for the values above)
// When the input is used up the interface is silent.

#include "RecordingListRenderer.h"
#include "RecordingMessages.h"
#include "RecordingSearchDisplay.h"
#include "Require.h"
#include "link/SerialPort.h"
#include "registry/Station.h"
#include "rom/RomSearch.h"
#include "sim/SimulatedPort.h"
#include "sim/VirtualClock.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <utility>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// A serial port whose far end plays back the fuzz input, one instruction per frame.
class ScriptedPort final : public SerialPort {
public:
    ScriptedPort(sim::VirtualClock& clock, const uint8_t* data, size_t size)
        : clock_(clock), next_(data), end_(data + size) {}

    bool isOpen() const override { return open_; }
    bool open() override {
        if (std::exchange(openFails_, false))
            return false;
        open_ = true;
        return true;
    }
    void close() override {
        open_ = false;
        received_.clear();
    }
    int portNumber() const override { return 1; }
    bool setPortNumber(int) override { return false; }
    qint32 baudRate() const override { return 4800; }
    bool setBaudRate(qint32) override { return false; }
    bool sendBreak() override { return open_; }
    qint64 bytesWaiting() const override { return open_ ? received_.size() : 0; }
    std::optional<QByteArray> read() override {
        if (!open_ || std::exchange(readFails_, false))
            return std::nullopt;
        return std::exchange(received_, {});
    }
    bool write(const QByteArray& bytes) override {
        if (!open_ || std::exchange(writeFails_, false))
            return false;
        frame_ += bytes;
        return true;
    }
    bool flush() override {
        if (!open_)
            return false;
        if (frame_.size() >= 3) {
            frame_.clear();
            ++frames;
            playNext();
        }
        return true;
    }
    bool dtrEnabled() const override { return true; }
    bool rtsEnabled() const override { return true; }

    int frames = 0;

private:
    std::optional<quint8> take() {
        if (next_ == end_)
            return std::nullopt;
        return *next_++;
    }

    void deliver(const QByteArray& bytes) {
        if (!open_)
            return;
        received_ += bytes;
        Q_EMIT bytesArrived();
    }

    void playNext() {
        const std::optional<quint8> instruction = take();
        if (!instruction)
            return;
        switch (*instruction) {
        case 0xF8:
            return;
        case 0xF9:
            if (const auto late = take())
                clock_.schedule(clock_.now() + sim::SimulatedPort::kLateAnswer,
                                [this, byte = *late] { deliver(QByteArray(1, char(byte))); });
            return;
        case 0xFA:
            if (const auto first = take()) {
                const auto second = take();
                deliver(QByteArray(1, char(*first)) + QByteArray(1, char(second.value_or(0))));
            }
            return;
        case 0xFB:
            writeFails_ = true;
            return;
        case 0xFC:
            close();
            openFails_ = true;
            return;
        case 0xFD:
            readFails_ = true;
            return;
        case 0xFE:
            deliver(QByteArray(1, char(0x5A)));
            return;
        case 0xFF:
            if (const auto literal = take())
                deliver(QByteArray(1, char(*literal)));
            return;
        default:
            deliver(QByteArray(1, char(*instruction)));
        }
    }

    sim::VirtualClock& clock_;
    const uint8_t* next_;
    const uint8_t* end_;
    bool open_ = false;
    bool openFails_ = false;
    bool readFails_ = false;
    bool writeFails_ = false;
    QByteArray frame_;
    QByteArray received_;
};

bool knownMessage(const QString& text) {
    // Names the previous slave's code, or none in the first pass.
    static const QRegularExpression noSlave(QRegularExpression::anchoredPattern(
        QStringLiteral("A=B=1     ---> bit:\\d{1,2}   ([0-9A-F]{16})?")));
    // A pass that isolated a code found before: the bus changed under the search.
    static const QRegularExpression busChanged(QRegularExpression::anchoredPattern(
        QString::fromUtf8("Bus hat sich während der Suche geändert: [0-9A-F]{16} zweimal "
                          "gefunden\\. Bitte erneut suchen !")));
    return text == QStringLiteral("INTERFACE antwortet nicht !") ||
           text == QStringLiteral("Kurzschluss gegen GND ?") ||
           text == QStringLiteral("SLAVE antwortet nicht !") ||
           text == QString::fromUtf8("COM PORT kann nicht geöffnet werden") ||
           noSlave.match(text).hasMatch() || busChanged.match(text).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    sim::VirtualClock clock;
    ScriptedPort port(clock, data + 1, size - 1);
    RecordingMessages messages;
    Station station(port, clock, messages);
    SlaveTable& table = station.table;
    // What an earlier run left must all go.
    for (int row = 0; row < 5; ++row) {
        for (SlaveTable::Column* column :
             {&table.SLAVE_ROM, &table.SLAVE_FAMILY, &table.SLAVE_SCRATCHPAD,
              &table.SLAVE_TEMPERATURE, &table.SLAVE_COMMENT})
            (*column)[row] = QStringLiteral("left over");
    }
    table.SLAVE_COUNT = 77;
    RecordingSearchDisplay display;
    display.load();
    display.closeWhenDoneChecked = (data[0] & 1) == 0;
    RecordingListRenderer renderer(table);

    SEARCH_ROM(station, display, renderer, (data[0] & 2) != 0);

    // Every frame takes at least one input byte until the input is used up, and the first frame
    // that gets no answer ends the run: silence is never read as bits.
    REQUIRE(port.frames <= int(size));
    REQUIRE(messages.texts.size() <= 1);
    for (const QString& text : messages.texts) {
        if (!knownMessage(text))
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
        REQUIRE(knownMessage(text));
    }

    const QStringList& found = display.found;
    REQUIRE(table.SLAVE_COUNT == found.size());
    static const QRegularExpression romId(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-F]{16}")));
    for (const QString& code : found)
        REQUIRE(romId.match(code).hasMatch());
    // Whatever the bus answers, no code is listed twice.
    REQUIRE(QSet<QString>(found.begin(), found.end()).size() == found.size());
    REQUIRE(renderer.renderings.size() == found.size());
    for (int i = 0; i < renderer.renderings.size(); ++i)
        REQUIRE(renderer.renderings[i] == found.mid(0, std::min(i, SlaveTable::kRowCount)));
    for (int row = 0; row < SlaveTable::kRowCount; ++row) {
        REQUIRE(table.SLAVE_ROM[row] == (row < found.size() ? found[row] : QString()));
        REQUIRE(table.SLAVE_FAMILY[row].isEmpty() && table.SLAVE_SCRATCHPAD[row].isEmpty() &&
                table.SLAVE_TEMPERATURE[row].isEmpty() && table.SLAVE_COMMENT[row].isEmpty());
    }
    // A run ends unloaded only when it completed with the box checked.
    if (!display.loaded)
        REQUIRE(display.closeWhenDoneChecked && messages.texts.isEmpty());
    return 0;
}
