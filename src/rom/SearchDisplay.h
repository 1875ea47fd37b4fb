#pragma once

#include <QString>

namespace quentaris {

// The search view as the ROM search sees it: where its log, the growing ROM id text and the
// list of found codes go. The views implement it with the search window; tests record.
class SearchDisplay {
public:
    virtual ~SearchDisplay() = default;

    // Loads the view if it is not loaded; a fresh view is hidden, empty, "close when done" on.
    virtual void load() = 0;
    // Shows the view non-modally, without an owner.
    virtual void show() = 0;
    virtual QString logText() const = 0;
    virtual void setLogText(const QString& text) = 0;
    virtual void setRomIdText(const QString& text) = 0;
    virtual void clearFound() = 0;
    virtual void addFound(const QString& romId) = 0;
    // Whether the view closes when a search is complete.
    virtual bool closeWhenDone() const = 0;
    virtual void unload() = 0;
};

} // namespace quentaris
