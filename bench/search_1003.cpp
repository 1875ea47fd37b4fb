// Wall time of an in-process ROM search over 1003 simulated slaves: the simulated port on
// virtual time, a display and a list rendering that do nothing.

#include "link/MessageSink.h"
#include "registry/SlaveListRenderer.h"
#include "registry/Station.h"
#include "rom/RomSearch.h"
#include "rom/SearchDisplay.h"
#include "sim/BusInterface.h"
#include "sim/RomCode.h"
#include "sim/SimulatedPort.h"
#include "sim/VirtualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace quentaris;

namespace {

constexpr int kSlaves = 1003;

class SilentDisplay final : public SearchDisplay {
public:
    void load() override {}
    void show() override {}
    QString logText() const override { return {}; }
    void setLogText(const QString&) override {}
    void setRomIdText(const QString&) override {}
    void clearFound() override {}
    void addFound(const QString&) override {}
    bool closeWhenDone() const override { return false; }
    void unload() override {}
};

class SilentRenderer final : public SlaveListRenderer {
public:
    void Command_REFRESH_Click() override {}
};

class PrintedMessages final : public MessageSink {
public:
    void showMessage(const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++count;
    }
    int count = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    sim::VirtualClock clock;
    sim::BusInterface device;
    sim::SimulatedPort port(device, clock);
    PrintedMessages messages;
    Station station(port, clock, messages);
    constexpr quint8 kFamilies[] = {0x28, 0x10, 0x22, 0x01};
    for (int i = 0; i < kSlaves; ++i)
        device.bus().addRomOnly(sim::romCode(kFamilies[i % 4], quint64(i) * 0x9E3779B1u));

    SilentDisplay display;
    SilentRenderer renderer;
    QElapsedTimer timer;
    timer.start();
    SEARCH_ROM(station, display, renderer, false);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;

    const auto transactions = static_cast<long long>(device.frames().size());
    std::printf("search of %d slaves: %.2f s, %lld transactions, %.0f transactions/s\n", kSlaves,
                seconds, transactions, static_cast<double>(transactions) / seconds);
    if (station.table.SLAVE_COUNT != kSlaves || messages.count > 0) {
        std::fprintf(stderr, "found %lld slaves instead of %d\n",
                     static_cast<long long>(station.table.SLAVE_COUNT), kSlaves);
        return 1;
    }
    return 0;
}
