#pragma once

#include <QStringList>

namespace quentaris::cli {

class CliStation;

// Runs the ROM search into the slave table with nothing shown; an exit code, kBusChanged when a
// slave came or went during it.
int searchSlaves(CliStation& cli);

// Puts the slaves a measuring command works on into the table: the ROM ids given, else the rows
// of QUENTARIS.ini already loaded, else those a search finds. An exit code.
int chooseSlaves(CliStation& cli, const QStringList& romIds);

} // namespace quentaris::cli
