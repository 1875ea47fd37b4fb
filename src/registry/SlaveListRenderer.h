#pragma once

namespace quentaris {

// The main view's rendering of the slave table into its list; modules that change the table
// call it. The views implement it with the main window.
class SlaveListRenderer {
public:
    virtual ~SlaveListRenderer() = default;
    virtual void Command_REFRESH_Click() = 0;
    // The rendering of a measuring series' cycle, which runs while the user works in the list:
    // the selection, the current line and the pointer's tooltip stay, only lines that changed
    // are touched. A list without a selection renders as always.
    virtual void refreshKeepingSelection() { Command_REFRESH_Click(); }
};

} // namespace quentaris
