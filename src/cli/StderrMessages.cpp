#include "cli/StderrMessages.h"

#include <cstdio>

namespace quentaris::cli {

void StderrMessages::showMessage(const QString& text) {
    tellError(text);
}

void tellError(const QString& text) {
    // One write per line, so that lines of a series stay whole beside other output.
    const QByteArray line = "quentaris-cli: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace quentaris::cli
