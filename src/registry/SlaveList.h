#pragma once

#include "registry/SlaveHealth.h"

#include <QList>
#include <QString>

namespace quentaris {

struct SlaveTable;
class CommentFiles;

// One line of the main view's slave list, the table row it shows, and the mark it carries
// beside its text (the text itself is fixed) with the mark's description.
struct ListLine {
    int row;
    QString text;
    SlaveMark mark;
    QString description;
};

// "001---<ROM>---<family>---<scratchpad>---<temperature>---<comment>", the row number plus 1
// with at least three digits.
QString listLineText(const SlaveTable& table, int row);

// The work of one rendering, rows 0 to 1000 in order: for each row in use, an empty comment is
// loaded from its file, the family text is set, and its line is given. Rows not in use give no
// line, so a line's position is its row only while the rows in use form one block from row 0.
QList<ListLine> renderSlaveList(SlaveTable& table, const CommentFiles& comments);

// Saves a row's comment to its file; on success empties SLAVE_COMMENT of every row, so that the
// next rendering reads all comments again. False, with table and file unchanged, when the row is
// not in use, its ROM id names no file, or the file could not be written.
bool saveSlaveComment(SlaveTable& table, const CommentFiles& comments, int row,
                      const QString& comment);

} // namespace quentaris
