// Wall time of one rendering of the slave list with all 1001 rows in use: comments cached, and
// every comment file empty (so each one is opened at every rendering), in a temporary program
// folder.

#include "registry/CommentFiles.h"
#include "registry/ConfigFile.h"
#include "registry/SlaveList.h"
#include "registry/SlaveTable.h"
#include "sim/RomCode.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quentaris;

namespace {

constexpr int kRenderings = 50;

// The median time of a rendering in milliseconds.
double medianMs(SlaveTable& table, const CommentFiles& comments) {
    std::vector<double> times;
    qsizetype lines = 0;
    for (int i = 0; i < kRenderings; ++i) {
        QElapsedTimer timer;
        timer.start();
        lines += renderSlaveList(table, comments).size();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) * 1e-6);
    }
    if (lines != qsizetype(kRenderings) * SlaveTable::kRowCount)
        std::fprintf(stderr, "rendered %lld lines instead of %d per rendering\n",
                     static_cast<long long>(lines / kRenderings), SlaveTable::kRowCount);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir().mkdir(slavesFolderPath(folder.path())))
        return 1;
    const CommentFiles comments(folder.path());
    constexpr quint8 kFamilies[] = {0x28, 0x10, 0x22, 0x01};
    SlaveTable table;
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        table.SLAVE_ROM[row] = sim::romIdText(sim::romCode(kFamilies[row % 4], quint64(row) + 1));

    QElapsedTimer timer;
    timer.start();
    renderSlaveList(table, comments);
    const double creating = static_cast<double>(timer.nsecsElapsed()) * 1e-6;

    const double emptyFiles = medianMs(table, comments);
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        table.SLAVE_COMMENT[row] = QStringLiteral("Kommentar %1").arg(row);
    const double cached = medianMs(table, comments);

    std::printf("rendering of %d rows in use (median of %d): comments cached %.2f ms, "
                "%d empty comment files %.2f ms; first rendering creating the files %.2f ms\n",
                SlaveTable::kRowCount, kRenderings, cached, SlaveTable::kRowCount, emptyFiles,
                creating);
    return 0;
}
