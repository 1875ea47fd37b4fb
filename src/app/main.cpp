#include "history/SeriesSettings.h"
#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "registry/DataFolder.h"
#include "registry/Station.h"
#include "views/Form_HAUPT.h"
#include "views/MessageBoxes.h"
#include "views/Startup.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>

using namespace quentaris;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The name of the user's data folder, shared with quentaris-cli.
    QApplication::setApplicationName(QStringLiteral("quentaris"));
    QApplication::setApplicationVersion(QStringLiteral(QUENTARIS_VERSION));
    // QApplication has taken Qt's own options (-platform, -style...); the rest are ours.
    QString error;
    const std::optional<ProgramOptions> options =
        parseProgramOptions(QCoreApplication::arguments(), error);
    if (!options) {
        std::fprintf(stderr, "quentaris: %s\n", qPrintable(error));
        return 2;
    }
    if (options->help) {
        std::fputs(qPrintable(*options->help), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("quentaris %s\n", QUENTARIS_VERSION);
        return 0;
    }
    // The windows end the program themselves ("Beenden", "END", closing the main window).
    QApplication::setQuitOnLastWindowClosed(false);

    const QString dataFolder =
        chooseDataFolder(QCoreApplication::applicationDirPath(), options->folder,
                         QStringLiteral(QUENTARIS_INSTALL_BINDIR));
    if (!QFileInfo(dataFolder).isDir()) {
        std::fputs(qPrintable(QStringLiteral("quentaris: no folder %1\n").arg(dataFolder)), stderr);
        return 1;
    }
    QtSerialPort port{PortMap(dataFolder)};
    SteadyClock clock;
    MessageBoxes messages;
    Station station(port, clock, messages);
    Form_HAUPT mainView(station, dataFolder, options->intervalSeconds);

    Main(mainView, station, options->interfaceKind);
    return QApplication::exec();
}
