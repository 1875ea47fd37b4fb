#include "hex/NumberText.h"

#include "hex/HexText.h"

#include <cmath>
#include <limits>

namespace quentaris {

namespace {

bool skipped(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

// The text without the characters a lenient read passes over.
QString withoutBlanks(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!skipped(c))
            kept += c;
    }
    return kept;
}

double radixNumber(const QString& digits, int radix) {
    double value = 0;
    for (const QChar c : digits) {
        const std::optional<int> digit = hexDigitValue(c);
        if (!digit || *digit >= radix)
            break;
        value = value * radix + *digit;
    }
    return value;
}

bool isDigit(const QString& text, qsizetype at) {
    return at < text.size() && text[at] >= u'0' && text[at] <= u'9';
}

qsizetype skipDigits(const QString& text, qsizetype at) {
    while (isDigit(text, at))
        ++at;
    return at;
}

double decimalNumber(const QString& text) {
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'+' || text[end] == u'-'))
        ++end;
    const qsizetype mantissaStart = end;
    end = skipDigits(text, end);
    if (end < text.size() && text[end] == u'.')
        end = skipDigits(text, end + 1);
    const bool hasDigits = isDigit(text, mantissaStart) ||
                           (text.size() > mantissaStart + 1 && text[mantissaStart] == u'.' &&
                            isDigit(text, mantissaStart + 1));
    if (!hasDigits)
        return 0;
    QString number = text.left(end);
    // An exponent counts only with at least one digit after its sign.
    if (end < text.size() && QStringLiteral("eEdD").contains(text[end])) {
        qsizetype exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-'))
            ++exponent;
        if (isDigit(text, exponent)) {
            const qsizetype exponentEnd = skipDigits(text, exponent);
            number += u'e' + text.mid(end + 1, exponentEnd - end - 1);
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0;
}

} // namespace

double leadingNumber(const QString& text) {
    const QString kept = withoutBlanks(text);
    if (kept.size() >= 2 && kept[0] == u'&') {
        const QChar radix = kept[1].toUpper();
        if (radix == u'H')
            return radixNumber(kept.mid(2), 16);
        if (radix == u'O')
            return radixNumber(kept.mid(2), 8);
    }
    return decimalNumber(kept);
}

std::optional<qint16> roundToInt16(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    // The default rounding mode sends an exact half to the even neighbour.
    const double rounded = std::nearbyint(value);
    if (rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(rounded);
}

} // namespace quentaris
