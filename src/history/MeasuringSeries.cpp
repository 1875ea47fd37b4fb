#include "history/MeasuringSeries.h"

#include "history/MeasuringCycle.h"
#include "link/MessageSink.h"
#include "registry/Station.h"

#include <QDateTime>
#include <utility>

namespace quentaris {

MeasuringSeries::MeasuringSeries(Station& station, SlaveListRenderer& list, QString logPath,
                                 UtcClock utcNow, QObject* parent)
    : QObject(parent), station_(station), list_(list), log_(std::move(logPath)),
      utcNow_(utcNow ? std::move(utcNow)
                     : UtcClock([] { return QDateTime::currentMSecsSinceEpoch(); })),
      outage_([this](const QString& text) { troubles_.append(text); }) {
    connect(&timer_, &QTimer::timeout, this, &MeasuringSeries::runDueCycle);
    // Queued: the operation that frees the gate has not returned yet when it says so, and a
    // cycle run from inside it would be logged before the cycle it interrupted.
    connect(
        &station_.gate, &OperationGate::busyChanged, this,
        [this](bool busy) {
            if (!busy && cycleDue_)
                runDueCycle();
        },
        Qt::QueuedConnection);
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
    cycleDue_ = false;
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
    // However many intervals pass while the gate is busy, one cycle waits.
    cycleDue_ = true;
    if (station_.gate.busy())
        return;
    cycleDue_ = false;
    runCycle();
}

void MeasuringSeries::runCycle() {
    const qint64 timeMs = utcNow_();
    std::optional<QList<Reading>> readings;
    bool outageEnded = false;
    troubles_.clear();
    station_.gate.run([&] {
        outage_.cycleBegins();
        readings = runMeasuringCycle(station_, list_, outage_, timeMs);
        outageEnded = outage_.cycleEnded();
    });
    // The program is ending: the cycle was cut short, and nothing of it is logged.
    if (!readings || station_.link.ending()) {
        stop();
        return;
    }
    // Told once the gate is free again, so that no receiver can hold up a cycle.
    for (const QString& text : std::exchange(troubles_, {}))
        Q_EMIT troubleBegan(text);
    if (outageEnded)
        Q_EMIT troubleEnded(QStringLiteral("Bus wieder bereit: die Messreihe misst wieder"));
    if (!log_.appendCycle(*readings)) {
        station_.messages.showMessage(log_.errorText());
        stop();
        return;
    }
    Q_EMIT cycleLogged(timeMs);
}

} // namespace quentaris
