#pragma once

#include "registry/SlaveListRenderer.h"
#include "rom/SearchDisplay.h"

namespace quentaris::cli {

// The command line has no windows: the search's log and the list's rendering go nowhere, and
// its output comes from the slave table once the procedure is done.
class QuietSearchDisplay final : public SearchDisplay {
public:
    void load() override {}
    void show() override {}
    QString logText() const override { return {}; }
    void setLogText(const QString&) override {}
    void setRomIdText(const QString&) override {}
    void clearFound() override {}
    void addFound(const QString&) override {}
    bool closeWhenDone() const override { return true; }
    void unload() override {}
};

class QuietListRenderer final : public SlaveListRenderer {
public:
    void Command_REFRESH_Click() override {}
};

} // namespace quentaris::cli
