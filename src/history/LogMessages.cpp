#include "history/LogMessages.h"

namespace quentaris {

QString logNotALogText(const QString& path) {
    return QStringLiteral("Die Datei ist kein Verlauf von QUENTARIS und bleibt unverändert: %1")
        .arg(path);
}

QString logDamagedText(const QString& path) {
    return QStringLiteral("Der Verlauf ist beschädigt und bleibt unverändert: %1").arg(path);
}

QString logNewerVersionText(const QString& path) {
    return QStringLiteral("Der Verlauf stammt von einer neueren Version von QUENTARIS und bleibt "
                          "unverändert: %1")
        .arg(path);
}

QString logUnreadableText(const QString& path) {
    return QStringLiteral("Verlauf kann nicht gelesen werden: %1").arg(path);
}

QString logUnwritableText(const QString& path) {
    return QStringLiteral("Verlauf kann nicht geschrieben werden: %1").arg(path);
}

QString logNotMadeText(const QString& path) {
    return QStringLiteral("Verlauf kann nicht angelegt werden: %1").arg(path);
}

QString logNotOpenText(const QString& path) {
    return QStringLiteral("Verlauf ist nicht geöffnet: %1").arg(path);
}

} // namespace quentaris
