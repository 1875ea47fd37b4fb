#pragma once

#include <QString>

namespace quentaris {

// What the user is told about the log at `path`; each text ends with the path.
QString logNotALogText(const QString& path);
QString logDamagedText(const QString& path);
QString logNewerVersionText(const QString& path);
QString logUnreadableText(const QString& path);
QString logUnwritableText(const QString& path);
QString logNotMadeText(const QString& path);
QString logNotOpenText(const QString& path);

} // namespace quentaris
