#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace quentaris {

// The 8-bit code page of the configuration and comment files. Every byte decodes to one
// character (the five bytes Windows-1252 leaves unassigned to the control characters of the same
// value), so any file content survives a decode and an encode byte for byte.
QString fromWindows1252(const QByteArray& bytes);
// nullopt when the text holds a character the code page cannot.
std::optional<QByteArray> toWindows1252(const QString& text);

// The lines of a text file's bytes: a line ends at CR LF, a lone CR or a lone LF; the last line
// needs no end. An empty file has no lines.
QList<QByteArray> fileLines(const QByteArray& bytes);

} // namespace quentaris
