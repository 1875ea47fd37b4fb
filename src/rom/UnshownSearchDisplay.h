#pragma once

#include "rom/SearchDisplay.h"

namespace quentaris {

// A search display that shows nothing: for a search whose result, not its log, is wanted (the
// alarm search, the command line, benchmarks).
class UnshownSearchDisplay final : public SearchDisplay {
public:
    void load() override {}
    void show() override {}
    QString logText() const override { return {}; }
    void setLogText(const QString&) override {}
    void setRomIdText(const QString&) override {}
    void clearFound() override {}
    void addFound(const QString&) override {}
    bool closeWhenDone() const override { return false; }
    void unload() override {}
};

} // namespace quentaris
