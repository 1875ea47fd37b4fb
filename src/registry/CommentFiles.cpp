#include "registry/CommentFiles.h"

#include "registry/ConfigFile.h"
#include "registry/FileReplace.h"
#include "registry/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringBuilder>
#include <algorithm>

namespace quentaris {

namespace {

constexpr qsizetype kRomIdLength = 16;
// Comments are short; a longer first line is read on in further blocks.
constexpr qint64 kReadBlock = 256;

bool isUpperHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

bool holdsLineEnd(QByteArrayView bytes) {
    return bytes.contains('\r') || bytes.contains('\n');
}

// The first line of an open file, read block by block only until a line end has come. Only the
// new block is searched, so that a long line costs no more than its reading.
QByteArray firstLine(QFile& file) {
    QByteArray bytes;
    char block[kReadBlock];
    qint64 count = 0;
    while ((count = file.read(block, kReadBlock)) > 0) {
        bytes.append(block, count);
        if (holdsLineEnd(QByteArrayView(block, count)))
            break;
    }
    return fileLines(bytes).value(0);
}

// A comment is one line: a line break in it (a paste brings one into the edit box) would put the
// rest on a line that is never read, so each break becomes a blank. The breaks are those after
// which Unicode requires a new line; CR LF is one break.
QString asOneLine(const QString& comment) {
    static const QRegularExpression lineBreak(
        QStringLiteral("\\r\\n|[\\n\\x{0B}\\x{0C}\\r\\x{85}\\x{2028}\\x{2029}]"));
    return QString(comment).replace(lineBreak, QStringLiteral(" "));
}

} // namespace

CommentFiles::CommentFiles(QString programFolder)
    : slavesFolder_(slavesFolderPath(programFolder) % u'/') {}

bool CommentFiles::namesFile(const QString& romId) {
    return romId.size() == kRomIdLength && std::all_of(romId.begin(), romId.end(), isUpperHexDigit);
}

QString CommentFiles::pathOf(const QString& romId) const {
    if (!namesFile(romId))
        return QString();
    return slavesFolder_ % romId % u".txt";
}

QString CommentFiles::load(const QString& romId) const {
    const QString path = pathOf(romId);
    if (path.isEmpty())
        return QString();
    QFile file(path);
    const QFileInfo found(path);
    // Only a missing file is created, which leaves nothing to read.
    if (!found.exists()) {
        file.open(QIODevice::WriteOnly | QIODevice::Append);
        return QString();
    }
    // An empty file has an empty first line: every rendering asks again for such a comment, and
    // a look at the size is much cheaper than opening the file.
    if (found.size() == 0)
        return QString();
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fromWindows1252(firstLine(file));
    return QString();
}

bool CommentFiles::save(const QString& romId, const QString& comment) const {
    const QString path = pathOf(romId);
    const std::optional<QByteArray> bytes = toWindows1252(asOneLine(comment));
    if (path.isEmpty() || !bytes)
        return false;
    return replaceFile(path, *bytes + "\r\n");
}

} // namespace quentaris
