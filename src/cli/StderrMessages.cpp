#include "cli/StderrMessages.h"

#include <QStringList>
#include <cstdio>

namespace quentaris::cli {

void StderrMessages::showMessage(const QString& text) {
    tellError(text);
}

void tellError(const QString& text) {
    // One write per message, so that lines of a series stay whole beside other output; each line
    // says whose it is.
    QByteArray lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines += "quentaris-cli: " + line.toUtf8() + '\n';
    std::fwrite(lines.constData(), 1, size_t(lines.size()), stderr);
    std::fflush(stderr);
}

} // namespace quentaris::cli
