#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace quentaris::testing {

// Gives a file or folder a mode (read-only, unreadable) until it goes away, then 0755 again.
class FileMode {
public:
    FileMode(const QString& path, mode_t mode) : path_(QFile::encodeName(path)) {
        ::chmod(path_.constData(), mode);
    }
    ~FileMode() { ::chmod(path_.constData(), 0755); }
    FileMode(const FileMode&) = delete;
    FileMode& operator=(const FileMode&) = delete;

private:
    QByteArray path_;
};

} // namespace quentaris::testing
