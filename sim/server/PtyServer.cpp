#include "PtyServer.h"

#include "sim/SerialDevice.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace quentaris::sim {

namespace {

std::optional<speed_t> termiosSpeed(qint32 baud) {
    switch (baud) {
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return std::nullopt;
    }
}

} // namespace

PtyServer::PtyServer(SerialDevice& device, Timing timing, std::optional<Vanishing> vanishing,
                     QObject* parent)
    : QObject(parent), device_(device), timing_(timing), pacing_(device.pacing()),
      vanishing_(vanishing) {}

PtyServer::~PtyServer() {
    if (timer_ >= 0)
        ::close(timer_);
    if (opens_ >= 0)
        ::close(opens_);
}

QString PtyServer::start(const QString& linkPath) {
    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_ < 0)
        return QStringLiteral("timerfd_create: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    timerNotifier_ = new QSocketNotifier(timer_, QSocketNotifier::Read, this);
    connect(timerNotifier_, &QSocketNotifier::activated, this, &PtyServer::sendDueAnswers);
    opens_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (opens_ < 0)
        return QStringLiteral("inotify_init1: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    opensNotifier_ = new QSocketNotifier(opens_, QSocketNotifier::Read, this);
    connect(opensNotifier_, &QSocketNotifier::activated, this, &PtyServer::noticeClients);

    linkPath_ = linkPath;
    return openLink();
}

QString PtyServer::openLink() {
    if (const QString failure = pty_.open(O_NONBLOCK, termiosSpeed(device_.baudRate()));
        !failure.isEmpty())
        return failure;
    // Watched after our own slave descriptor is open, so that only clients count. The watch
    // goes away with the pseudo-terminal.
    if (inotify_add_watch(opens_, QFile::encodeName(pty_.slavePath()).constData(), IN_OPEN) < 0)
        return QStringLiteral("inotify_add_watch: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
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
    pacing_ = device_.pacing();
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

void PtyServer::noticeClients() {
    // Large enough for a few events at once; the rest come with the next read.
    alignas(inotify_event) char events[16 * sizeof(inotify_event)];
    bool opened = false;
    while (::read(opens_, events, sizeof events) > 0)
        opened = true;
    if (opened)
        device_.masterReset();
}

void PtyServer::readFromMaster() {
    char buffer[256];
    const ssize_t count = ::read(pty_.masterFd(), buffer, sizeof buffer);
    if (count <= 0)
        return;
    // A client opens the port before it writes: its open is in by now.
    noticeClients();
    const auto arrived = std::chrono::steady_clock::now();
    // Byte by byte, so that every transaction gets its own answer time.
    for (ssize_t i = 0; i < count; ++i) {
        if (vanishing_ && device_.transactions() >= vanishing_->afterTransactions) {
            // What came with this byte is lost with the device.
            vanish();
            return;
        }
        const QByteArray answer = device_.receive(QByteArray(1, buffer[i]));
        if (!timing_.pace && timing_.lateBy.count() == 0) {
            if (!answer.isEmpty())
                writeToMaster(answer);
            continue;
        }
        // The line carries one answer after the other.
        const std::optional<std::chrono::steady_clock::time_point> lineBusyUntil =
            pending_.empty() ? std::nullopt : std::optional(pending_.back().due);
        std::optional<std::chrono::steady_clock::time_point> due;
        if (timing_.pace)
            due = pacing_->answerDue(arrived + timing_.lateBy, answer, lineBusyUntil);
        else if (!answer.isEmpty())
            due = std::max(arrived + timing_.lateBy, lineBusyUntil.value_or(arrived));
        if (due)
            pending_.push_back({*due, answer});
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
