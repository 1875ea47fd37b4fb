#include "PtyServer.h"

#include "link/CommandLink.h"
#include "sim/BusInterface.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace quentaris::sim {

PtyServer::PtyServer(BusInterface& device, Timing timing, std::optional<Vanishing> vanishing,
                     QObject* parent)
    : QObject(parent), device_(device), timing_(timing), vanishing_(vanishing) {}

PtyServer::~PtyServer() {
    if (timer_ >= 0)
        ::close(timer_);
}

QString PtyServer::start(const QString& linkPath) {
    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_ < 0)
        return QStringLiteral("timerfd_create: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    timerNotifier_ = new QSocketNotifier(timer_, QSocketNotifier::Read, this);
    connect(timerNotifier_, &QSocketNotifier::activated, this, &PtyServer::sendDueAnswers);

    linkPath_ = linkPath;
    return openLink();
}

QString PtyServer::openLink() {
    if (const QString failure = pty_.open(O_NONBLOCK, B4800); !failure.isEmpty())
        return failure;
    if (!linkPath_.isEmpty()) {
        if (const QString failure = pty_.linkAt(linkPath_); !failure.isEmpty())
            return failure;
    }
    masterNotifier_ = new QSocketNotifier(pty_.masterFd(), QSocketNotifier::Read, this);
    connect(masterNotifier_, &QSocketNotifier::activated, this, &PtyServer::readFromMaster);
    return {};
}

void PtyServer::vanish() {
    // Once only: a device that comes back stays.
    const Vanishing vanishing = *std::exchange(vanishing_, std::nullopt);
    // Called from the notifier's own signal: it may not be deleted here.
    masterNotifier_->setEnabled(false);
    std::exchange(masterNotifier_, nullptr)->deleteLater();
    pending_.clear();
    frameStart_.reset();
    const itimerspec disarmed{};
    timerfd_settime(timer_, 0, &disarmed, nullptr);
    pty_.close();
    Q_EMIT vanished();
    if (vanishing.backAfter)
        QTimer::singleShot(*vanishing.backAfter, this, &PtyServer::comeBack);
}

void PtyServer::comeBack() {
    Q_EMIT cameBack(openLink());
}

void PtyServer::readFromMaster() {
    char buffer[256];
    const ssize_t count = ::read(pty_.masterFd(), buffer, sizeof buffer);
    if (count <= 0)
        return;
    const auto arrived = std::chrono::steady_clock::now();
    // Byte by byte, so that every frame gets its own answer time.
    for (ssize_t i = 0; i < count; ++i) {
        if (vanishing_ && device_.frames().size() >= vanishing_->afterTransactions) {
            // What came with this byte is lost with the device.
            vanish();
            return;
        }
        if (!frameStart_)
            frameStart_ = arrived;
        const QByteArray answer = device_.receive(QByteArray(1, buffer[i]));
        if (answer.isEmpty())
            continue;
        const auto frameStart = *std::exchange(frameStart_, std::nullopt);
        if (!timing_.pace && timing_.lateBy.count() == 0) {
            writeToMaster(answer);
            continue;
        }
        // The line carries one transaction after the other.
        auto due = (timing_.pace ? frameStart : arrived) + timing_.lateBy;
        if (!pending_.empty())
            due = std::max(due, pending_.back().due);
        if (timing_.pace)
            due += CommandLink::kWireTime;
        pending_.push_back({due, answer});
    }
    armTimer();
}

void PtyServer::sendDueAnswers() {
    quint64 expirations = 0;
    if (::read(timer_, &expirations, sizeof expirations) < 0 && errno != EAGAIN)
        return;
    while (!pending_.empty() &&
           pending_.front().due <= std::chrono::steady_clock::now() + kWakeEarly) {
        while (std::chrono::steady_clock::now() < pending_.front().due) {
        }
        writeToMaster(pending_.front().bytes);
        pending_.pop_front();
    }
    armTimer();
}

void PtyServer::armTimer() {
    if (pending_.empty())
        return;
    const auto sinceEpoch = (pending_.front().due - kWakeEarly).time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    itimerspec when{};
    when.it_value.tv_sec = seconds.count();
    when.it_value.tv_nsec =
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count();
    // A zero time would disarm the timer.
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
        when.it_value.tv_nsec = 1;
    timerfd_settime(timer_, TFD_TIMER_ABSTIME, &when, nullptr);
}

void PtyServer::writeToMaster(const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(pty_.masterFd(), bytes.constData() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        written += count;
    }
}

} // namespace quentaris::sim
