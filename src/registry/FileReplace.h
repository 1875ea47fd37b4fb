#pragma once

#include <QByteArray>
#include <QString>

namespace quentaris {

// Replaces the file's whole content by `bytes` through a temporary file beside it that is
// renamed over the old one. False when anything failed; the old file then stays as it was.
bool replaceFile(const QString& path, const QByteArray& bytes);

} // namespace quentaris
