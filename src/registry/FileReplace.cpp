#include "registry/FileReplace.h"

#include <QSaveFile>

namespace quentaris {

bool replaceFile(const QString& path, const QByteArray& bytes) {
    // A write cut short (a full disk, a file size limit) is no error to QSaveFile, and once
    // buffered it escapes even the count: write unbuffered and check the count.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // Without commit the temporary file is dropped.
    return file.write(bytes) == bytes.size() && file.commit();
}

} // namespace quentaris
