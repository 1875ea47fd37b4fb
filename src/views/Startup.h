#pragma once

#include "link/InterfaceKind.h"

#include <optional>

namespace quentaris {

struct Station;
class Form_HAUPT;

// The start-up: shows the main window, reads the configuration file (port and slave list) and
// creates the SLAVES folder in the program folder. A kind of interface given overrides the file's.
void Main(Form_HAUPT& mainView, Station& station, std::optional<InterfaceKind> interfaceKind = {});

} // namespace quentaris
