#include "views/Startup.h"

#include "registry/ConfigFile.h"
#include "views/FormLook.h"
#include "views/Form_HAUPT.h"

namespace quentaris {

void Main(Form_HAUPT& mainView, Station& station) {
    centreOnScreen(&mainView);
    mainView.show();
    LOAD_CONFIG(station, mainView.programFolder(), mainView);
    MAKE_SLAVES_FOLDER(mainView.programFolder());
}

} // namespace quentaris
