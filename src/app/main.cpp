#include "history/SeriesSettings.h"
#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "owserver/ListenAddress.h"
#include "owserver/OwserverSwitch.h"
#include "registry/DataFolder.h"
#include "registry/Station.h"
#include "views/Form_HAUPT.h"
#include "views/MessageBoxes.h"
#include "views/Startup.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>

using namespace quentaris;

namespace {

// The name of the user's data folder, shared with quentaris-cli, and the version both tell.
void nameTheProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("quentaris"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUENTARIS_VERSION));
}

// What the options ask for instead of the windows: the help, the version or an error in the
// options, with the exit code; none when the windows are to start.
std::optional<int> answerInstead(const std::optional<ProgramOptions>& options,
                                 const QString& error) {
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
    return std::nullopt;
}

// True when the arguments ask only for the help or the version. Those need no window system, so
// they answer over SSH and on a build machine without a display. A line with Qt's own options
// (-platform, -style...) is not understood here and goes to QApplication, which takes them first.
bool asksOnlyForText(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QString error;
    const std::optional<ProgramOptions> options = parseProgramOptions(arguments, error);
    return options && (options->help || options->version);
}

} // namespace

int main(int argc, char* argv[]) {
    nameTheProgram();
    if (asksOnlyForText(argc, argv)) {
        // The help's usage line names the program as it was called, which takes an application.
        QCoreApplication app(argc, argv);
        QString error;
        return *answerInstead(parseProgramOptions(QCoreApplication::arguments(), error), error);
    }
    QApplication app(argc, argv);
    // QApplication has taken Qt's own options (-platform, -style...); the rest are ours.
    QString error;
    const std::optional<ProgramOptions> options =
        parseProgramOptions(QCoreApplication::arguments(), error);
    if (const std::optional<int> exitCode = answerInstead(options, error))
        return *exitCode;
    std::optional<owserver::ListenAddress> owserverAddress;
    if (!options->owserver.isEmpty()) {
        owserverAddress = owserver::parseListenAddress(options->owserver, error);
        if (!owserverAddress) {
            std::fprintf(stderr, "quentaris: --owserver: %s\n", qPrintable(error));
            return 2;
        }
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
    station.link.setFastestBaudRate(options->interfaceBaudRate);
    Form_HAUPT mainView(station, dataFolder, options->intervalSeconds);

    Main(mainView, station, options->interfaceKind);
    if (owserverAddress) {
        mainView.owserver().setAddress(*owserverAddress);
        if (const QString problem = mainView.owserver().setServing(true); !problem.isEmpty())
            messages.showMessage(problem);
    }
    return QApplication::exec();
}
