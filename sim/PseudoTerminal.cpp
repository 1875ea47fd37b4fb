#include "PseudoTerminal.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quentaris::sim {

namespace {

QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

QString PseudoTerminal::open(int masterFlags, std::optional<speed_t> speed) {
    // errno is read before close() can change it.
    const auto fail = [this](const char* what) {
        const QString error = systemError(what);
        close();
        return error;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | masterFlags);
    if (master_ < 0)
        return fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return fail("grantpt/unlockpt");
    slavePath_ = QString::fromLocal8Bit(::ptsname(master_));

    slave_ = ::open(QFile::encodeName(slavePath_).constData(), O_RDWR | O_NOCTTY);
    if (slave_ < 0)
        return fail("open pty slave");
    termios raw{};
    if (::tcgetattr(slave_, &raw) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&raw);
    if (speed)
        ::cfsetspeed(&raw, *speed);
    if (::tcsetattr(slave_, TCSANOW, &raw) != 0)
        return fail("tcsetattr");
    return {};
}

QString PseudoTerminal::linkAt(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat existing {};
    if (::lstat(encoded.constData(), &existing) == 0 && S_ISLNK(existing.st_mode))
        ::unlink(encoded.constData());
    if (::symlink(QFile::encodeName(slavePath_).constData(), encoded.constData()) != 0)
        return systemError("symlink");
    linkPath_ = path;
    return {};
}

void PseudoTerminal::close() {
    if (!linkPath_.isEmpty())
        QFile::remove(linkPath_);
    linkPath_.clear();
    for (int* fd : {&slave_, &master_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

} // namespace quentaris::sim
