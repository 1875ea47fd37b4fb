// The comment file reader on arbitrary file contents and ROM id texts: no crash, the comment is
// the file's bytes up to the first CR or LF, one character each, reading leaves the file as it
// was, a save of what was read writes that line (line breaks as blanks) with CR LF, and only a
// ROM id text of 16 upper-case hex digits names a file.
// Input: one byte giving the length of a ROM id text (UTF-8), the text, then the file's bytes.

#include "Require.h"
#include "registry/CommentFiles.h"
#include "registry/ConfigFile.h"
#include "registry/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

using namespace quentaris;

namespace {

const QString kRomId = QStringLiteral("6C00000574A6C128");

QTemporaryDir& programFolder() {
    static QTemporaryDir folder;
    return folder;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The file's first line: its bytes up to the first CR or LF.
QByteArray firstLineOf(const QByteArray& bytes) {
    const auto end = std::find_if(bytes.begin(), bytes.end(),
                                  [](char byte) { return byte == '\r' || byte == '\n'; });
    return bytes.first(end - bytes.begin());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MAKE_SLAVES_FOLDER(programFolder().path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t romIdSize = std::min<size_t>(data[0], size - 1);
    const QString romId =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(romIdSize));
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1 + romIdSize),
                           qsizetype(size - 1 - romIdSize));
    const CommentFiles comments(programFolder().path());

    // Anchored as a whole: a plain "$" would also match before a final line feed.
    static const QRegularExpression romIdShape(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-F]{16}")));
    const bool namesFile = romIdShape.match(romId).hasMatch();
    REQUIRE(CommentFiles::namesFile(romId) == namesFile);
    const QString expectedPath =
        slavesFolderPath(programFolder().path()) + u'/' + romId + QStringLiteral(".txt");
    REQUIRE(comments.pathOf(romId) == (namesFile ? expectedPath : QString()));

    const QString path = comments.pathOf(kRomId);
    REQUIRE(write(path, bytes));
    const QString comment = comments.load(kRomId);
    const QByteArray firstLine = firstLineOf(bytes);
    // One character per byte; outside 80h-9Fh the code page is Latin-1.
    REQUIRE(comment.size() == firstLine.size());
    for (qsizetype i = 0; i < firstLine.size(); ++i) {
        const auto byte = static_cast<uchar>(firstLine[i]);
        if (byte < 0x80 || byte >= 0xA0)
            REQUIRE(comment[i] == QChar(byte));
    }
    REQUIRE(toWindows1252(comment) == firstLine);
    REQUIRE(readAll(path) == bytes);

    REQUIRE(comments.save(kRomId, comment));
    // The first line holds no CR or LF, but a vertical tab or form feed is saved as a blank too.
    const QByteArray saved = QByteArray(firstLine).replace('\v', ' ').replace('\f', ' ');
    REQUIRE(readAll(path) == saved + "\r\n");
    REQUIRE(comments.load(kRomId) == fromWindows1252(saved));
    // Nothing else appears in the SLAVES folder: no file of the ROM id text, no temporary file.
    REQUIRE(QDir(slavesFolderPath(programFolder().path())).entryList(QDir::Files) ==
            QStringList{kRomId + QStringLiteral(".txt")});
    return 0;
}
