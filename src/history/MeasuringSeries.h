#pragma once

#include "history/HistoryLog.h"
#include "history/OutageMessages.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace quentaris {

struct Station;
class SlaveListRenderer;

// A measuring series: a cycle at once, then one every interval, each through the station's gate
// (a cycle that falls due while another operation runs waits for it) and logged in one
// transaction. Nothing inside a cycle waits for the user: a bus that is not ready is told once
// per outage through troubleBegan(), its end through troubleEnded(), and the series goes on
// trying, logging "no answer" meanwhile. A log that cannot be written is told once (a message
// to the user, after the series has ended) and ends the series. The series ends at once when the
// program ends; the cycle then running is not logged.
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

    // Runs the cycle that is due now, or once the gate is free; nothing when not running. The
    // interval's timer calls it; public so that tests make a cycle due without waiting for it.
    void runDueCycle();

Q_SIGNALS:
    void runningChanged(bool running);
    // A cycle's readings were committed to the log.
    void cycleLogged(qint64 timeMs);
    // Something the user should know while the series goes on, told once when it begins. Emitted
    // after the cycle that met it; a receiver shows it without waiting for the user.
    void troubleBegan(const QString& text);
    // What troubleBegan() told is over.
    void troubleEnded(const QString& text);

private:
    void runCycle();

    Station& station_;
    SlaveListRenderer& list_;
    HistoryLog log_;
    UtcClock utcNow_;
    // What the cycle running now has to tell once it is over.
    QStringList troubles_;
    OutageMessages outage_;
    QTimer timer_;
    // A cycle fell due while the gate was busy; it runs once the gate is free.
    bool cycleDue_ = false;
    int intervalSeconds_ = 0;
};

} // namespace quentaris
