#include "views/Startup.h"

#include "registry/ConfigFile.h"
#include "registry/Station.h"
#include "registry/VoltageMonitors.h"
#include "views/FormLook.h"
#include "views/Form_HAUPT.h"

namespace quentaris {

void Main(Form_HAUPT& mainView, Station& station, std::optional<InterfaceKind> interfaceKind) {
    centreOnScreen(&mainView);
    mainView.show();
    LOAD_CONFIG(station, mainView.programFolder(), mainView);
    if (interfaceKind)
        station.link.setKind(*interfaceKind);
    station.voltageMonitors = readVoltageMonitors(mainView.programFolder());
    MAKE_SLAVES_FOLDER(mainView.programFolder());
}

} // namespace quentaris
