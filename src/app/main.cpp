#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "registry/Station.h"
#include "views/Form_HAUPT.h"
#include "views/MessageBoxes.h"
#include "views/Startup.h"

#include <QApplication>

using namespace quentaris;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The windows end the program themselves ("Beenden", "END", closing the main window).
    QApplication::setQuitOnLastWindowClosed(false);

    const QString programFolder = QCoreApplication::applicationDirPath();
    QtSerialPort port{PortMap(programFolder)};
    SteadyClock clock;
    MessageBoxes messages;
    Station station(port, clock, messages);
    Form_HAUPT mainView(station, programFolder);

    Main(mainView, station);
    return QApplication::exec();
}
