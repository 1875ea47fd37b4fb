// Start-up and memory of the real program. The quentaris executable, copied into a temporary
// program folder whose QUENTARIS.ini lists 1001 slaves, runs offscreen with the title probe
// preloaded. Start-up: from starting the process to the first window title that begins with
// "COM", the status caption (the list is filled before the event loop starts, so before it).
// Memory: the peak resident set (VmHWM) a second later. A first start creates the comment files;
// the figures are medians of the starts after.

#include "Figures.h"
#include "registry/ConfigFile.h"
#include "registry/SlaveTable.h"
#include "sim/RomCode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

using namespace quentaris;

namespace {

constexpr int kMeasuredStarts = 5;
constexpr int kPortWithoutDevice = 17; // the start-up opens no line
constexpr int kSettleMs = 1000;
constexpr int kCaptionTimeoutMs = 10000;
constexpr double kStartupBoundMs = 300.0;
constexpr double kMemoryBoundMiB = 60.0;

// Line 1 the port, then one ROM id per row, every row in use.
QByteArray configuration() {
    QByteArray bytes = " " + QByteArray::number(kPortWithoutDevice) + " \r\n";
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        bytes += sim::romIdText(sim::romCode(0x28, quint64(row) + 1)).toLatin1() + "\r\n";
    return bytes;
}

struct Start {
    double captionMs = 0.0;
    double peakMiB = 0.0;
};

// The peak resident set of a running process, in MiB; nullopt when it cannot be read.
std::optional<double> peakResidentMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return std::nullopt;
}

// The steady clock time of the first title "title <ns> COM...", read from the probe's lines.
std::optional<std::chrono::nanoseconds> waitForCaption(QProcess& process) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kCaptionTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        while (process.canReadLine()) {
            const QList<QByteArray> parts = process.readLine().trimmed().split(' ');
            if (parts.size() >= 3 && parts[0] == "title" && parts[2].startsWith("COM"))
                return std::chrono::nanoseconds(parts[1].toLongLong());
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!process.waitForReadyRead(static_cast<int>(std::max<qint64>(left.count(), 1))))
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Start> startOnce(const QString& program) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUENTARIS_TITLE_PROBE));
    process.setProcessEnvironment(environment);
    process.setProgram(program);

    const auto started = std::chrono::steady_clock::now().time_since_epoch();
    process.start();
    const std::optional<std::chrono::nanoseconds> caption = waitForCaption(process);
    std::optional<double> peak;
    if (caption && !process.waitForFinished(kSettleMs))
        peak = peakResidentMiB(process.processId());
    process.kill();
    process.waitForFinished();
    if (!caption || !peak)
        return std::nullopt;
    return Start{std::chrono::duration<double, std::milli>(*caption - started).count(), *peak};
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("quentaris"));
    QFile config(configFilePath(folder.path()));
    MAKE_SLAVES_FOLDER(folder.path());
    if (!folder.isValid() || !QFile::copy(QStringLiteral(QUENTARIS_EXECUTABLE), program) ||
        !config.open(QIODevice::WriteOnly) || config.write(configuration()) < 0 ||
        !config.flush()) {
        std::fprintf(stderr, "program_start: cannot set up the program folder\n");
        return 2;
    }
    config.close();

    std::vector<double> captionMs;
    std::vector<double> peakMiB;
    for (int i = 0; i <= kMeasuredStarts; ++i) {
        const std::optional<Start> start = startOnce(program);
        if (!start) {
            std::fprintf(stderr, "program_start: no status caption, or no memory figure\n");
            return 2;
        }
        if (i == 0)
            continue;
        captionMs.push_back(start->captionMs);
        peakMiB.push_back(start->peakMiB);
    }
    const int comments = QDir(slavesFolderPath(folder.path())).entryList(QDir::Files).size();
    std::printf("# %d comment files in the program folder\n", comments);
    bool kept = bench::printFigure("start-up to the status caption (1001 rows)",
                                   bench::median(captionMs), "ms", kStartupBoundMs);
    kept &= bench::printFigure("peak memory with 1001 rows listed", bench::median(peakMiB), "MiB",
                               kMemoryBoundMiB);
    return kept ? 0 : 1;
}
