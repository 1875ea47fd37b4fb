#include "link/LinkAnswer.h"

namespace quentaris {

QString linkErrorText(LinkError error) {
    switch (error) {
    case LinkError::OpenFailed:
        return QStringLiteral("the port cannot be opened");
    case LinkError::WriteFailed:
        return QStringLiteral("the port cannot be written");
    case LinkError::ReadFailed:
        return QStringLiteral("the port cannot be read");
    case LinkError::Busy:
        return QStringLiteral("another bus operation is waiting for its answer");
    case LinkError::Ending:
        return QStringLiteral("the program is ending");
    }
    return {};
}

} // namespace quentaris
