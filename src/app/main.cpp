#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "registry/DataFolder.h"
#include "registry/Station.h"
#include "views/Form_HAUPT.h"
#include "views/MessageBoxes.h"
#include "views/Startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

using namespace quentaris;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The name of the user's data folder, shared with quentaris-cli.
    QApplication::setApplicationName(QStringLiteral("quentaris"));
    QApplication::setApplicationVersion(QStringLiteral(QUENTARIS_VERSION));
    // The windows end the program themselves ("Beenden", "END", closing the main window).
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Works a 1-Wire bus behind the Quentaris bus interface, in windows."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption folder(
        QStringLiteral("folder"),
        QStringLiteral("Where QUENTARIS.ini, SLAVES/, QUENTARIS.sqlite and ports/ live (default: "
                       "the program's folder when writable and not installed, else "
                       "~/.local/share/quentaris)."),
        QStringLiteral("dir"));
    parser.addOption(folder);
    parser.process(app);

    const QString dataFolder =
        chooseDataFolder(QCoreApplication::applicationDirPath(), parser.value(folder),
                         QStringLiteral(QUENTARIS_INSTALL_BINDIR));
    if (!QFileInfo(dataFolder).isDir()) {
        std::fputs(qPrintable(QStringLiteral("quentaris: no folder %1\n").arg(dataFolder)), stderr);
        return 1;
    }
    QtSerialPort port{PortMap(dataFolder)};
    SteadyClock clock;
    MessageBoxes messages;
    Station station(port, clock, messages);
    Form_HAUPT mainView(station, dataFolder);

    Main(mainView, station);
    return QApplication::exec();
}
