#include "history/MeasuringSeries.h"

#include "history/MeasuringCycle.h"
#include "link/MessageSink.h"
#include "registry/Station.h"

#include <QDateTime>

namespace quentaris {

MeasuringSeries::MeasuringSeries(Station& station, SlaveListRenderer& list, QString logPath,
                                 UtcClock utcNow, QObject* parent)
    : QObject(parent), station_(station), list_(list), log_(std::move(logPath)),
      utcNow_(utcNow ? std::move(utcNow)
                     : UtcClock([] { return QDateTime::currentMSecsSinceEpoch(); })),
      messages_(station.messages) {
    connect(&timer_, &QTimer::timeout, this, &MeasuringSeries::runDueCycle);
}

MeasuringSeries::~MeasuringSeries() = default;

bool MeasuringSeries::start(int intervalSeconds) {
    if (running() || station_.link.ending())
        return false;
    const int shortest = shortestIntervalSeconds(station_.table);
    if (intervalSeconds < shortest) {
        station_.messages.showMessage(
            QStringLiteral("Intervall zu kurz: mindestens %1 s").arg(shortest));
        return false;
    }
    if (!log_.isOpen() && !log_.open()) {
        station_.messages.showMessage(log_.errorText());
        return false;
    }
    intervalSeconds_ = intervalSeconds;
    timer_.start(std::chrono::seconds(intervalSeconds));
    Q_EMIT runningChanged(true);
    runDueCycle();
    // The first cycle may have ended the series already (the log could not be written).
    return running();
}

void MeasuringSeries::stop() {
    if (!running())
        return;
    timer_.stop();
    Q_EMIT runningChanged(false);
}

bool MeasuringSeries::running() const {
    return timer_.isActive();
}

void MeasuringSeries::runDueCycle() {
    if (!running())
        return;
    if (station_.link.ending()) {
        stop();
        return;
    }
    // However many intervals pass while the gate is busy, one cycle waits, in turn with the
    // operations the user asked for meanwhile.
    if (cycleWaiting_)
        return;
    cycleWaiting_ = true;
    station_.gate.runInTurn(this, [this] {
        cycleWaiting_ = false;
        runCycle();
    });
}

void MeasuringSeries::runCycle() {
    // Stopped while it waited for its turn.
    if (!running())
        return;
    const qint64 timeMs = utcNow_();
    messages_.cycleBegins();
    const std::optional<QList<Reading>> readings =
        runMeasuringCycle(station_, list_, messages_, timeMs);
    messages_.cycleEnded();
    // The program is ending: the cycle was cut short, and nothing of it is logged.
    if (!readings || station_.link.ending()) {
        stop();
        return;
    }
    if (!log_.appendCycle(*readings)) {
        station_.messages.showMessage(log_.errorText());
        stop();
        return;
    }
    Q_EMIT cycleLogged(timeMs);
}

} // namespace quentaris
