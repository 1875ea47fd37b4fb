// Command_REFRESH_Click of the main window, shown offscreen, with all 1001 rows in use: once
// with every comment cached in the table, once with 1001 empty comment files, which every
// rendering opens again. Each time covers the handler and the events it leaves (layout, paint).

#include "Figures.h"
#include "SimStation.h"
#include "SlaveMix.h"
#include "registry/CommentFiles.h"
#include "registry/ConfigFile.h"
#include "sim/RomCode.h"
#include "views/Form_HAUPT.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

using namespace quentaris;

namespace {

constexpr int kRenderings = 30;
constexpr double kCachedBoundMs = 10.0;
constexpr double kEmptyFilesBoundMs = 50.0;

// The main window over a full table, in a program folder of its own.
struct FullList {
    QTemporaryDir folder;
    testing::SimStation sim;
    Form_HAUPT view{sim.station, folder.path()};

    FullList() {
        MAKE_SLAVES_FOLDER(folder.path());
        for (int row = 0; row < SlaveTable::kRowCount; ++row)
            sim.table().SLAVE_ROM[row] =
                sim::romIdText(sim::romCode(bench::mixedFamily(row), quint64(row) + 1));
        view.show();
    }

    // The median time of a rendering in milliseconds; nullopt when a rendering lost lines.
    std::optional<double> medianRenderingMs() {
        std::vector<double> times;
        for (int i = 0; i < kRenderings; ++i) {
            const auto start = std::chrono::steady_clock::now();
            view.Command_REFRESH_Click();
            QCoreApplication::processEvents();
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            if (view.findChild<QListWidget*>(QStringLiteral("List1"))->count() !=
                SlaveTable::kRowCount)
                return std::nullopt;
        }
        return bench::median(times);
    }
};

// Comments in every file: the first rendering reads them, the others find them in the table.
std::optional<double> cachedCommentsMs() {
    FullList list;
    const CommentFiles comments(list.folder.path());
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        comments.save(list.sim.table().SLAVE_ROM[row], QStringLiteral("Kommentar %1").arg(row));
    list.view.Command_REFRESH_Click();
    return list.medianRenderingMs();
}

// The first rendering creates the files empty; an empty comment is read again every time.
std::optional<double> emptyCommentFilesMs() {
    FullList list;
    list.view.Command_REFRESH_Click();
    return list.medianRenderingMs();
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<double> cachedMs = cachedCommentsMs();
    const std::optional<double> emptyFilesMs = emptyCommentFilesMs();
    if (!cachedMs || !emptyFilesMs) {
        std::fprintf(stderr, "render_1001: the list did not show every row\n");
        return 2;
    }
    bool kept =
        bench::printFigure("list rendering, comments cached", *cachedMs, "ms", kCachedBoundMs);
    kept &= bench::printFigure("list rendering, 1001 empty comment files", *emptyFilesMs, "ms",
                               kEmptyFilesBoundMs);
    return kept ? 0 : 1;
}
