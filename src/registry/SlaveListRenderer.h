#pragma once

namespace quentaris {

// The main view's rendering of the slave table into its list; modules that change the table
// call it. The views implement it with the main window.
class SlaveListRenderer {
public:
    virtual ~SlaveListRenderer() = default;
    virtual void Command_REFRESH_Click() = 0;
};

} // namespace quentaris
