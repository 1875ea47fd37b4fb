#include "registry/SlaveList.h"

#include "registry/CommentFiles.h"
#include "registry/SlaveTable.h"
#include "rom/FamilyTable.h"

#include <QStringBuilder>

namespace quentaris {

namespace {

constexpr int kRowNumberDigits = 3;

bool validRow(int row) {
    return row >= 0 && row < SlaveTable::kRowCount;
}

} // namespace

QString listLineText(const SlaveTable& table, int row) {
    const QString separator = QStringLiteral("---");
    // One allocation for the whole line: the builder adds up the parts' lengths first.
    return QString::number(row + 1).rightJustified(kRowNumberDigits, u'0') % separator %
           table.SLAVE_ROM[row] % separator % table.SLAVE_FAMILY[row] % separator %
           table.SLAVE_SCRATCHPAD[row] % separator % table.SLAVE_TEMPERATURE[row] % separator %
           table.SLAVE_COMMENT[row];
}

QList<ListLine> renderSlaveList(SlaveTable& table, const CommentFiles& comments) {
    QList<ListLine> lines;
    for (int row = 0; row < SlaveTable::kRowCount; ++row) {
        if (!table.inUse(row))
            continue;
        // A comment read once stays until something empties it; an empty one is read again.
        if (table.SLAVE_COMMENT[row].isEmpty())
            table.SLAVE_COMMENT[row] = comments.load(table.SLAVE_ROM[row]);
        const QString& romId = table.SLAVE_ROM[row];
        table.SLAVE_FAMILY[row] = FAMILY_TEXT(romId);
        const SlaveHealth health = table.health.value(romId);
        const SlaveMark mark = slaveMark(romId, health);
        lines.append(
            ListLine{row, listLineText(table, row), mark, slaveHealthDescription(mark, health)});
    }
    return lines;
}

bool saveSlaveComment(SlaveTable& table, const CommentFiles& comments, int row,
                      const QString& comment) {
    if (!validRow(row) || !table.inUse(row))
        return false;
    if (!comments.save(table.SLAVE_ROM[row], comment))
        return false;
    SlaveTable::empty(table.SLAVE_COMMENT);
    return true;
}

} // namespace quentaris
