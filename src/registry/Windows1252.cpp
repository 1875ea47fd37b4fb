#include "registry/Windows1252.h"

#include <array>

namespace quentaris {

namespace {

// Bytes 80h to 9Fh; the rest of the code page is Latin-1. The five bytes the code page leaves
// unassigned keep their own value, so that no byte is lost.
constexpr std::array<char16_t, 32> kHighControls = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

constexpr char16_t kFirstHigh = 0x80;
constexpr char16_t kPastHigh = 0xA0;

char16_t decodeByte(unsigned char byte) {
    if (byte >= kFirstHigh && byte < kPastHigh)
        return kHighControls[byte - kFirstHigh];
    return byte;
}

std::optional<char> encodeChar(char16_t c) {
    if (c < kFirstHigh || (c >= kPastHigh && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c)
            return static_cast<char>(kFirstHigh + i);
    }
    return std::nullopt;
}

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

QString fromWindows1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(decodeByte(static_cast<unsigned char>(byte)));
    return text;
}

std::optional<QByteArray> toWindows1252(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : text) {
        const std::optional<char> byte = encodeChar(c.unicode());
        if (!byte)
            return std::nullopt;
        *out++ = *byte;
    }
    return bytes;
}

QList<QByteArray> fileLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && !isLineEnd(bytes[end]))
            ++end;
        lines.append(bytes.sliced(start, end - start));
        // CR LF is one line end; a CR or an LF alone is one as well.
        if (end < size && bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

} // namespace quentaris
