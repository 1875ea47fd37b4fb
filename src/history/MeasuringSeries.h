#pragma once

#include "history/HistoryLog.h"
#include "history/OutageMessages.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace quentaris {

struct Station;
class SlaveListRenderer;

// A measuring series: a cycle at once, then one every interval, each through the station's gate
// (a cycle that falls due while another operation runs waits for it) and logged in one
// transaction. A bus that is not ready is told once per outage, and the series goes on trying;
// a log that cannot be written is told once and ends the series. The series ends at once when
// the program ends; the cycle then running is not logged.
class MeasuringSeries : public QObject {
    Q_OBJECT
public:
    using UtcClock = std::function<qint64()>; // UTC milliseconds since the epoch

    MeasuringSeries(Station& station, SlaveListRenderer& list, QString logPath,
                    UtcClock utcNow = nullptr, QObject* parent = nullptr);
    ~MeasuringSeries() override;

    // Opens the log and starts; false after telling the user why (the log could not be opened,
    // the interval is below the shortest the bus allows).
    bool start(int intervalSeconds);
    void stop();
    bool running() const;
    int intervalSeconds() const { return intervalSeconds_; }

    HistoryLog& log() { return log_; }

    // Runs the cycle that is due now, or in its turn once the gate is free (after the operations
    // asked for before it); nothing when not running. The interval's timer calls it; public so
    // that tests make a cycle due without waiting for it.
    void runDueCycle();

Q_SIGNALS:
    void runningChanged(bool running);
    // A cycle's readings were committed to the log.
    void cycleLogged(qint64 timeMs);

private:
    // Runs inside the gate: measures and logs.
    void runCycle();

    Station& station_;
    SlaveListRenderer& list_;
    HistoryLog log_;
    UtcClock utcNow_;
    OutageMessages messages_;
    QTimer timer_;
    // A cycle fell due while the gate was busy; it waits in the gate's queue.
    bool cycleWaiting_ = false;
    int intervalSeconds_ = 0;
};

} // namespace quentaris
