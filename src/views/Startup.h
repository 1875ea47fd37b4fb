#pragma once

namespace quentaris {

struct Station;
class Form_HAUPT;

// The start-up: shows the main window, reads the configuration file (port and slave list) and
// creates the SLAVES folder in the program folder.
void Main(Form_HAUPT& mainView, Station& station);

} // namespace quentaris
