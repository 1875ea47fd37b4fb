#include "PtyServer.h"

#include "sim/BusInterface.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace quentaris::sim {

namespace {

QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

} // namespace

PtyServer::PtyServer(BusInterface& device, Timing timing, QObject* parent)
    : QObject(parent), device_(device), timing_(timing) {}

PtyServer::~PtyServer() {
    if (!linkPath_.isEmpty())
        QFile::remove(linkPath_);
    for (int fd : {timer_, ownSlave_, master_}) {
        if (fd >= 0)
            ::close(fd);
    }
}

QString PtyServer::start(const QString& linkPath) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0)
        return systemError("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        return systemError("grantpt/unlockpt");
    slaveName_ = QString::fromLocal8Bit(ptsname(master_));

    ownSlave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (ownSlave_ < 0)
        return systemError("open pty slave");
    termios raw{};
    if (tcgetattr(ownSlave_, &raw) != 0)
        return systemError("tcgetattr");
    cfmakeraw(&raw);
    cfsetspeed(&raw, B4800);
    if (tcsetattr(ownSlave_, TCSANOW, &raw) != 0)
        return systemError("tcsetattr");

    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_ < 0)
        return systemError("timerfd_create");

    if (!linkPath.isEmpty()) {
        const QByteArray path = QFile::encodeName(linkPath);
        struct stat existing {};
        // Only a link left behind is replaced, never a real file.
        if (lstat(path.constData(), &existing) == 0 && S_ISLNK(existing.st_mode))
            ::unlink(path.constData());
        if (symlink(ptsname(master_), path.constData()) != 0)
            return systemError("symlink");
        linkPath_ = linkPath;
    }

    masterNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(masterNotifier_, &QSocketNotifier::activated, this, &PtyServer::readFromMaster);
    timerNotifier_ = new QSocketNotifier(timer_, QSocketNotifier::Read, this);
    connect(timerNotifier_, &QSocketNotifier::activated, this, &PtyServer::sendDueAnswers);
    return {};
}

void PtyServer::readFromMaster() {
    char buffer[256];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count <= 0)
        return;
    const auto arrived = std::chrono::steady_clock::now();
    // Byte by byte, so that every frame gets its own answer time.
    for (ssize_t i = 0; i < count; ++i) {
        const QByteArray answer = device_.receive(QByteArray(1, buffer[i]));
        if (answer.isEmpty())
            continue;
        if (!timing_.pace && timing_.lateBy.count() == 0) {
            writeToMaster(answer);
            continue;
        }
        // The line carries one transaction after the other.
        auto due = arrived + timing_.lateBy;
        if (!pending_.empty())
            due = std::max(due, pending_.back().due);
        if (timing_.pace)
            due += kTransactionWireTime;
        pending_.push_back({due, answer});
    }
    armTimer();
}

void PtyServer::sendDueAnswers() {
    quint64 expirations = 0;
    if (::read(timer_, &expirations, sizeof expirations) < 0 && errno != EAGAIN)
        return;
    const auto now = std::chrono::steady_clock::now();
    while (!pending_.empty() && pending_.front().due <= now) {
        writeToMaster(pending_.front().bytes);
        pending_.pop_front();
    }
    armTimer();
}

void PtyServer::armTimer() {
    if (pending_.empty())
        return;
    const auto sinceEpoch = pending_.front().due.time_since_epoch();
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
        const ssize_t count = ::write(master_, bytes.constData() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        written += count;
    }
}

} // namespace quentaris::sim
