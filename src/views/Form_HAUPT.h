#pragma once

#include "history/SeriesSettings.h"
#include "registry/CommentFiles.h"
#include "registry/SlaveList.h"
#include "registry/SlaveListView.h"

#include <QMainWindow>

class QAction;
#include <QPointer>
#include <QTimer>
#include <memory>

namespace Ui {
class Form_HAUPT;
}

namespace quentaris {

struct Station;
class Form_HAND;
class Form_SEARCH;
class Form_VERLAUF;
class MeasuringSeries;
class Form_SENSOREN;
class PortMenu;
namespace owserver {
class OwserverSwitch;
}

// The main window: the slave list with its comment editor, the buttons that search, measure and
// reset the bus, and the menus. Bus operations start through the station's gate, one at a time;
// their buttons are greyed while one runs. It owns the measuring series, whose log lies in the
// program folder.
class Form_HAUPT final : public QMainWindow, public SlaveListView {
    Q_OBJECT
public:
    // `intervalSeconds`: what "Messreihe starten" offers first.
    Form_HAUPT(Station& station, QString programFolder,
               int intervalSeconds = kDefaultIntervalSeconds);
    ~Form_HAUPT() override;

    QString programFolder() const { return programFolder_; }
    Form_SEARCH& searchView() { return *search_; }
    MeasuringSeries& series() { return *series_; }
    owserver::OwserverSwitch& owserver() { return *owserver_; }
    // The history window "Verlauf anzeigen" opened, while it is open.
    Form_VERLAUF* historyView() const;

    // Renders the slave table into the list anew, loading the comments not yet loaded. Each line
    // remembers the row it shows.
    void Command_REFRESH_Click() override;
    void refreshKeepingSelection() override;
    void selectRow(int row) override;

    void Command_RESET_Click();
    void Command_SEARCH_Click();
    void Command_SCRATCHPAD_Click();
    void Command_MESSEN_Click();
    void Command_MESSEN_EINZELN_Click();
    void List1_Click();
    void Check_EDIT_Click();
    void Command_SAVE_Click();
    void MENUE_SEARCH_Click();
    void MENUE_HAND_Click();
    void MENUE_TEMPERATURSENSOREN_Click();
    // The sensor settings dialog open now, or null.
    Form_SENSOREN* sensorSettings() const;
    void Timer_ANZEIGE_Timer();
    void MENUE_KONFIG_SPEICHERN_Click();
    void MENUE_BEENDEN_Click();
    void MENUE_MESSREIHE_STARTEN_Click();
    void MENUE_MESSREIHE_BEENDEN_Click();
    void MENUE_VERLAUF_ANZEIGEN_Click();
    void MENUE_VERLAUF_EXPORTIEREN_Click();
    void MENUE_OWSERVER_Click();
    // "Ausgang schalten..." of a DS2413's or DS2408's line: its switch dialog.
    void MENUE_AUSGANG_SCHALTEN_Click();
    // "Feuchte messen" of a DS2438's line: whether its readings give a humidity, saved at once.
    void MENUE_FEUCHTE_MESSEN_Click(bool checked);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows the rendered lines: only the lines that changed when the list shows the same rows
    // (true), else every line made anew, none selected (false).
    bool showLines(const QList<ListLine>& lines);
    // Whether the list's lines show exactly these rows, in this order.
    bool showsSameRows(const QList<ListLine>& lines) const;
    // The row the selected line shows, or -1 when no line is selected.
    int selectedRow() const;
    // The position of the line that shows the row, or -1 when none does.
    int positionOfRow(int row) const;
    void connectControls();
    QString commentOf(const QString& romId) const { return comments_.load(romId); }

    std::unique_ptr<Ui::Form_HAUPT> ui_;
    Station& station_;
    QString programFolder_;
    CommentFiles comments_;
    std::unique_ptr<Form_SEARCH> search_;
    PortMenu* portMenu_;
    QPointer<Form_HAND> hand_;
    std::unique_ptr<MeasuringSeries> series_;
    std::unique_ptr<owserver::OwserverSwitch> owserver_;
    int intervalSeconds_;
    QPointer<Form_VERLAUF> history_;
    QPointer<Form_SENSOREN> sensors_;
    QAction* switchOutput_;
    QAction* measureHumidity_;
    QTimer Timer_ANZEIGE;
    // The design's client area, list and row below the list: the list grows with the window.
    QSize designClient_;
    QRect designList_;
    int designBottomRowY_ = 0;
};

} // namespace quentaris
