#pragma once

#include "sim/PseudoTerminal.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace quentaris::sim {

class LinePacing;
class SerialDevice;

// Serves the device model on a pseudo-terminal. The master side stays open for the whole run,
// and so does one slave descriptor of our own: the link keeps working while clients come and
// go, and the master never sees a hang-up. Each client that opens the pseudo-terminal finds the
// device in its master reset state, as an adapter powered from the port's modem lines is when
// a program opens the port: a break does not cross a pseudo-terminal.
class PtyServer final : public QObject {
    Q_OBJECT
public:
    struct Timing {
        // Each answer waits for the wire time of its transaction on the device's line.
        bool pace = false;
        // Each answer comes this much later than it would, to miss the host's time-out.
        std::chrono::nanoseconds lateBy{0};
    };

    // The timer wakes this much before an answer is due; the rest passes in a short spin, so
    // that an answer leaves on its time rather than whenever the event loop gets round to it.
    static constexpr std::chrono::microseconds kWakeEarly{300};

    // The device unplugged once: after this many transactions the next byte that comes in
    // closes the pseudo-terminal and removes the link, and with `backAfter` a new
    // pseudo-terminal is linked at the same path that much later, as when it is plugged in again.
    struct Vanishing {
        int afterTransactions = 0;
        std::optional<std::chrono::milliseconds> backAfter;
    };

    PtyServer(SerialDevice& device, Timing timing, std::optional<Vanishing> vanishing = {},
              QObject* parent = nullptr);
    ~PtyServer() override;

    // Opens the pseudo-terminal and links `linkPath` (when not empty) to its slave; an empty
    // text on success, else the reason.
    QString start(const QString& linkPath);
    QString slaveName() const { return pty_.slavePath(); }

Q_SIGNALS:
    void vanished();
    // Serving again on a new pseudo-terminal; `failure` is empty, else why it could not.
    void cameBack(const QString& failure);

private:
    struct PendingAnswer {
        std::chrono::steady_clock::time_point due;
        QByteArray bytes;
    };

    QString openLink();
    void vanish();
    void comeBack();
    void readFromMaster();
    void noticeClients();
    void sendDueAnswers();
    void armTimer();
    void writeToMaster(const QByteArray& bytes);

    SerialDevice& device_;
    Timing timing_;
    std::unique_ptr<LinePacing> pacing_;
    std::optional<Vanishing> vanishing_;
    QString linkPath_;
    PseudoTerminal pty_;
    int timer_ = -1;
    // Tells when a client opens the pseudo-terminal's slave.
    int opens_ = -1;
    QSocketNotifier* masterNotifier_ = nullptr;
    QSocketNotifier* timerNotifier_ = nullptr;
    QSocketNotifier* opensNotifier_ = nullptr;
    std::deque<PendingAnswer> pending_;
};

} // namespace quentaris::sim
