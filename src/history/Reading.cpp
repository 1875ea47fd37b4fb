#include "history/Reading.h"

namespace quentaris {

QString verdictWord(ReadingOutcome verdict) {
    switch (verdict) {
    case ReadingOutcome::Checked:
        return QStringLiteral("checked");
    case ReadingOutcome::Damaged:
        return QStringLiteral("damaged");
    case ReadingOutcome::PowerOn:
        return QStringLiteral("power-on");
    case ReadingOutcome::NoAnswer:
        return QStringLiteral("no answer");
    case ReadingOutcome::Implausible:
        return QStringLiteral("implausible");
    }
    return {};
}

} // namespace quentaris
