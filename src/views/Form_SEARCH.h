#pragma once

#include "rom/SearchDisplay.h"

#include <QMainWindow>
#include <QTimer>
#include <memory>

namespace Ui {
class Form_SEARCH;
}

namespace quentaris {

struct Station;
class SlaveListRenderer;

// The search view: the log of the current pass, the ROM id text as it grows, the codes found and
// the count in the caption. It is the ROM search's display. "Loaded" is a state of the one window
// object, never a new object: unloading hides it and loading again resets it to its design, so
// that a window closed in the middle of its own search is never destroyed under that search.
// "Reihenfolge am Kabel" ticked, its SEARCH then puts the DS28EA00s first in their order along
// the cable, in the table and both lists, or tells why the chain gave none.
class Form_SEARCH final : public QMainWindow {
    Q_OBJECT
public:
    Form_SEARCH(Station& station, SlaveListRenderer& mainList);
    ~Form_SEARCH() override;

    // What the ROM search writes to; writes to an unloaded view are dropped.
    SearchDisplay& display();
    bool loaded() const { return loaded_; }

    void Command_SEARCH_Click();
    void MENUE_END_Click();
    void Timer1_Timer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Display;

    void load();
    void showView();
    void unload();
    void resetToDesign();
    // The found list in the table's order after the chain order was taken: the first `chained`
    // rows with their places along the cable.
    void listFoundAlongCable(int chained);

    std::unique_ptr<Ui::Form_SEARCH> ui_;
    Station& station_;
    SlaveListRenderer& mainList_;
    std::unique_ptr<Display> display_;
    QTimer Timer1;
    bool loaded_ = false;
    bool placed_ = false;
};

} // namespace quentaris
