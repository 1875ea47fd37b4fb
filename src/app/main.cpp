#include "history/SeriesSettings.h"
#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "registry/Station.h"
#include "views/Form_HAUPT.h"
#include "views/MessageBoxes.h"
#include "views/Startup.h"

#include <QApplication>
#include <cstdio>

using namespace quentaris;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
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
    // The windows end the program themselves ("Beenden", "END", closing the main window).
    QApplication::setQuitOnLastWindowClosed(false);

    const QString programFolder = QCoreApplication::applicationDirPath();
    QtSerialPort port{PortMap(programFolder)};
    SteadyClock clock;
    MessageBoxes messages;
    Station station(port, clock, messages);
    Form_HAUPT mainView(station, programFolder, options->intervalSeconds);

    Main(mainView, station);
    return QApplication::exec();
}
