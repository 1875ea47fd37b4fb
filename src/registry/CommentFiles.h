#pragma once

#include <QString>

namespace quentaris {

// The comment files: one per slave, <program folder>/SLAVES/<ROM id text>.txt, holding the
// comment as one Windows-1252 line ended by CR LF. Only a ROM id text of exactly 16 characters
// 0-9/A-F names a file: anything else a hand-edited configuration holds touches no file.
class CommentFiles {
public:
    explicit CommentFiles(QString programFolder);

    static bool namesFile(const QString& romId);
    // The file's path, or an empty text when the ROM id names no file.
    QString pathOf(const QString& romId) const;

    // The first line of the slave's comment file, creating the file empty when there is none
    // (an existing file is left unchanged). Empty when the ROM id names no file or the file
    // cannot be made or read.
    QString load(const QString& romId) const;
    // Replaces the file's content by the comment and CR LF, through a temporary file, so that a
    // failure leaves the old file whole. Every line break in the comment (CR LF, CR, LF, vertical
    // tab, form feed, next line, line and paragraph separator) is saved as a blank, so that the
    // file keeps one line. False when the ROM id names no file, the comment holds a character
    // Windows-1252 cannot, or the file could not be written.
    bool save(const QString& romId, const QString& comment) const;

private:
    // "<program folder>/SLAVES/", built once for the many paths of a rendering.
    QString slavesFolder_;
};

} // namespace quentaris
