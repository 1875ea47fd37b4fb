#pragma once

#include "rom/SearchDisplay.h"

#include <QStringList>

namespace quentaris::testing {

// Keeps what a search view would show, with the history a test asserts on; starts unloaded.
class RecordingSearchDisplay final : public SearchDisplay {
public:
    void load() override {
        if (loaded)
            return;
        // A fresh view: hidden and empty, closing when done.
        loaded = true;
        shown = false;
        closeWhenDoneChecked = true;
        log.clear();
        romId.clear();
        found.clear();
        logsAtFound.clear();
    }
    void show() override { shown = true; }
    QString logText() const override { return log; }
    void setLogText(const QString& text) override { log = text; }
    void setRomIdText(const QString& text) override {
        romId = text;
        romIdsShown.append(text);
    }
    void clearFound() override { found.clear(); }
    void addFound(const QString& text) override {
        found.append(text);
        logsAtFound.append(log);
    }
    bool closeWhenDone() const override { return closeWhenDoneChecked; }
    void unload() override {
        loaded = false;
        shown = false;
        ++unloadCount;
    }

    bool loaded = false;
    bool shown = false;
    bool closeWhenDoneChecked = true;
    QString log;
    QString romId;
    // Every ROM id text shown, in order, across runs.
    QStringList romIdsShown;
    QStringList found;
    // The log as it stood when each code was listed: that code's whole pass.
    QStringList logsAtFound;
    int unloadCount = 0;
};

} // namespace quentaris::testing
