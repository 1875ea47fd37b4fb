/*
 * The main window: a list of the station's slaves rendered from its table and comments. It has
 * buttons for reset, search, scratchpad reads and measuring, menus for the other views, and
 * context actions per line. Each bus button runs its work through station_.gate. Every list line
 * stores its table row under kRowRole, and selection, the comment editor and the context actions
 * all find their row through it. showLines either updates the same rows in place or rebuilds the
 * list, and refreshKeepingSelection reselects a row only after a rebuild. Closing the window stops
 * the series and ends the program.
 */
#include "views/Form_HAUPT.h"

#include "history/MeasuringCycle.h"
#include "history/MeasuringSeries.h"
#include "humidity/Ds2438Monitor.h"
#include "link/LineReset.h"
#include "link/MessageSink.h"
#include "link/PortMenu.h"
#include "owserver/OwserverSwitch.h"
#include "registry/ConfigFile.h"
#include "registry/Station.h"
#include "registry/VoltageMonitors.h"
#include "rom/RomSearch.h"
#include "sensors/MeasuringLoops.h"
#include "switches/SwitchOutputs.h"
#include "ui_Form_HAUPT.h"
#include "views/BusControls.h"
#include "views/EndProgram.h"
#include "views/FormLook.h"
#include "views/Form_AUSGANG.h"
#include "views/Form_EXPORT.h"
#include "views/Form_HAND.h"
#include "views/Form_MESSREIHE.h"
#include "views/Form_SEARCH.h"
#include "views/Form_SENSOREN.h"
#include "views/Form_VERLAUF.h"
#include "views/PortMenuBinding.h"
#include "views/SeriesNoticeView.h"
#include "views/SlaveMarkLook.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QSignalBlocker>

namespace quentaris {

namespace {

// The comment file and the list line of a row are reached through the row a line remembers.
constexpr int kRowRole = Qt::UserRole;

} // namespace

// The initializers read programFolder_ and *series_. Members are built in declaration order, so
// programFolder_ must come before comments_ and series_, and series_ before owserver_.
Form_HAUPT::Form_HAUPT(Station& station, QString programFolder, int intervalSeconds)
    : ui_(std::make_unique<Ui::Form_HAUPT>()), station_(station),
      programFolder_(std::move(programFolder)), comments_(programFolder_),
      search_(std::make_unique<Form_SEARCH>(station, *this)),
      portMenu_(new PortMenu(station.link, station.gate, station.messages, this)),
      series_(std::make_unique<MeasuringSeries>(station, *this, historyLogPath(programFolder_))),
      owserver_(std::make_unique<owserver::OwserverSwitch>(station, *series_)),
      intervalSeconds_(intervalSeconds),
      switchOutput_(new QAction(QStringLiteral("Ausgang schalten..."), this)),
      measureHumidity_(new QAction(QStringLiteral("Feuchte messen"), this)) {
    ui_->setupUi(this);
    showMenuBarToolTips(ui_->menubar);
    ui_->List1->setFont(fixedPitchFont(10.8, false));
    ui_->Command_SEARCH->setFont(captionFont(7.8, true));
    ui_->Command_SAVE->setFont(captionFont(7.8, true));
    ui_->Text_EDIT->hide();
    ui_->Command_SAVE->hide();

    // The form's design size is its client area; the menu bar comes on top.
    QWidget* client = ui_->centralwidget;
    // Taken before fitControlsToCaptions and any resize, because resizeEvent grows the list and
    // moves the bottom row from these design values.
    designList_ = ui_->List1->geometry();
    designBottomRowY_ = ui_->Check_EDIT->y();
    fitControlsToCaptions(client);
    // The window's size here stands for the client's design size, grown to the client's minimum
    // where fitting the captions made that larger. The menu bar's height is added on top for the
    // window's minimum.
    designClient_ = size().expandedTo(client->minimumSize());
    setMinimumSize(designClient_ + QSize(0, menuBar()->sizeHint().height()));
    // Starting at the minimum makes the growth zero, so the list and bottom row sit at their
    // design places.
    resize(minimumSize());
    new SeriesNoticeView(*this, *series_);
    connectControls();
    new PortMenuBinding(*this, *portMenu_);

    Timer_ANZEIGE.setObjectName(QStringLiteral("Timer_ANZEIGE"));
    Timer_ANZEIGE.setInterval(100);
    connect(&Timer_ANZEIGE, &QTimer::timeout, this, &Form_HAUPT::Timer_ANZEIGE_Timer);
    Timer_ANZEIGE.start();
}

Form_HAUPT::~Form_HAUPT() {
    // The console and the history window are windows of their own, not our children: one still
    // open or on its way out goes with us, as the search view does.
    delete hand_;
    delete history_;
}

Form_VERLAUF* Form_HAUPT::historyView() const {
    return history_;
}

void Form_HAUPT::connectControls() {
    connect(ui_->Command_RESET, &QPushButton::clicked, this, &Form_HAUPT::Command_RESET_Click);
    connect(ui_->Command_SEARCH, &QPushButton::clicked, this, &Form_HAUPT::Command_SEARCH_Click);
    connect(ui_->Command_SCRATCHPAD, &QPushButton::clicked, this,
            &Form_HAUPT::Command_SCRATCHPAD_Click);
    connect(ui_->Command_MESSEN, &QPushButton::clicked, this, &Form_HAUPT::Command_MESSEN_Click);
    connect(ui_->Command_MESSEN_EINZELN, &QPushButton::clicked, this,
            &Form_HAUPT::Command_MESSEN_EINZELN_Click);
    connect(ui_->Command_REFRESH, &QPushButton::clicked, this, &Form_HAUPT::Command_REFRESH_Click);
    connect(ui_->Command_SAVE, &QPushButton::clicked, this, &Form_HAUPT::Command_SAVE_Click);
    connect(ui_->Check_EDIT, &QCheckBox::clicked, this, &Form_HAUPT::Check_EDIT_Click);
    connect(ui_->List1, &QListWidget::itemSelectionChanged, this, &Form_HAUPT::List1_Click);
    connect(ui_->MENUE_SEARCH, &QAction::triggered, this, &Form_HAUPT::MENUE_SEARCH_Click);
    connect(ui_->MENUE_HAND, &QAction::triggered, this, &Form_HAUPT::MENUE_HAND_Click);
    connect(ui_->MENUE_TEMPERATURSENSOREN, &QAction::triggered, this,
            &Form_HAUPT::MENUE_TEMPERATURSENSOREN_Click);
    connect(ui_->MENUE_KONFIG_SPEICHERN, &QAction::triggered, this,
            &Form_HAUPT::MENUE_KONFIG_SPEICHERN_Click);
    connect(ui_->MENUE_BEENDEN, &QAction::triggered, this, &Form_HAUPT::MENUE_BEENDEN_Click);
    connect(ui_->MENUE_MESSREIHE_STARTEN, &QAction::triggered, this,
            &Form_HAUPT::MENUE_MESSREIHE_STARTEN_Click);
    connect(ui_->MENUE_MESSREIHE_BEENDEN, &QAction::triggered, this,
            &Form_HAUPT::MENUE_MESSREIHE_BEENDEN_Click);
    connect(ui_->MENUE_VERLAUF_ANZEIGEN, &QAction::triggered, this,
            &Form_HAUPT::MENUE_VERLAUF_ANZEIGEN_Click);
    connect(ui_->MENUE_VERLAUF_EXPORTIEREN, &QAction::triggered, this,
            &Form_HAUPT::MENUE_VERLAUF_EXPORTIEREN_Click);
    connect(ui_->MENUE_OWSERVER, &QAction::triggered, this, &Form_HAUPT::MENUE_OWSERVER_Click);
    // The menu mark follows servingChanged, so it shows the serving state even when that changes
    // without a click.
    connect(owserver_.get(), &owserver::OwserverSwitch::servingChanged, ui_->MENUE_OWSERVER,
            &QAction::setChecked);
    // The box waits for OK once the cycle has left the bus to the buttons and network clients.
    connect(
        series_.get(), &MeasuringSeries::stoppedByLog, this,
        [this](const QString& error) { station_.messages.showMessage(error); },
        Qt::QueuedConnection);
    // Start and stop swap with the series' running state, so only one of them is enabled at a
    // time.
    connect(series_.get(), &MeasuringSeries::runningChanged, this, [this](bool running) {
        ui_->MENUE_MESSREIHE_STARTEN->setEnabled(!running);
        ui_->MENUE_MESSREIHE_BEENDEN->setEnabled(running);
    });

    // A switch's line offers its outputs in its context menu.
    switchOutput_->setObjectName(QStringLiteral("MENUE_AUSGANG_SCHALTEN"));
    switchOutput_->setToolTip(QStringLiteral("Zeigt die Ausgänge und Pins des DS2413 oder DS2408 "
                                             "dieser Zeile und schaltet einen davon"));
    // Disabled until List1_Click finds a switch model for the selected line.
    switchOutput_->setEnabled(false);
    // With ActionsContextMenu, a right click on the list shows the actions added to it, here the
    // two below.
    ui_->List1->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui_->List1->addAction(switchOutput_);
    connect(switchOutput_, &QAction::triggered, this, &Form_HAUPT::MENUE_AUSGANG_SCHALTEN_Click);
    // A DS2438's line, whether it gives a humidity or only a voltage.
    measureHumidity_->setObjectName(QStringLiteral("MENUE_FEUCHTE_MESSEN"));
    measureHumidity_->setToolTip(
        QStringLiteral("Abgehakt: der DS2438 dieser Zeile misst die Feuchte. Ohne Haken misst er "
                       "nur eine Spannung an VAD (gespeichert in QUENTARIS-SPANNUNG.txt)"));
    measureHumidity_->setCheckable(true);
    // Hidden until List1_Click sees a DS2438 line selected.
    measureHumidity_->setVisible(false);
    ui_->List1->addAction(measureHumidity_);
    connect(measureHumidity_, &QAction::triggered, this, &Form_HAUPT::MENUE_FEUCHTE_MESSEN_Click);

    // Refresh and Save are left out: they only redraw the list or write a comment, and do not use
    // the bus.
    greyWhileBusy(station_.gate, this,
                  {ui_->Command_RESET, ui_->Command_SEARCH, ui_->Command_SCRATCHPAD,
                   ui_->Command_MESSEN, ui_->Command_MESSEN_EINZELN});
}

void Form_HAUPT::Command_REFRESH_Click() {
    // As after clearing the list, no line stays selected.
    ui_->List1->setCurrentItem(nullptr);
    ui_->List1->clearSelection();
    showLines(renderSlaveList(station_.table, comments_));
}

void Form_HAUPT::refreshKeepingSelection() {
    // Read before rendering, since a rebuild clears the list and its selection with it.
    const int row = selectedRow();
    // True means the rows were updated in place and the selection still stands; -1 means nothing
    // was selected, so there is nothing to restore.
    if (showLines(renderSlaveList(station_.table, comments_)) || row < 0)
        return;
    // Lines made anew: the same row selected again, its comment in the edit box left as it is.
    if (const int position = positionOfRow(row); position >= 0) {
        // Blocked so that itemSelectionChanged does not reach List1_Click, which would reload the
        // comment.
        const QSignalBlocker quiet(ui_->List1);
        ui_->List1->setCurrentRow(position);
    }
}

bool Form_HAUPT::showLines(const QList<ListLine>& lines) {
    // Built in one step, without letting events in between: a rendering never runs inside
    // another, and a line never mixes two renderings.
    QListWidget* list = ui_->List1;
    if (showsSameRows(lines)) {
        // Only lines whose text changed are drawn again: a measuring loop renders after every
        // row, and redrawing every line each time would cost more than the measurement.
        for (int position = 0; position < lines.size(); ++position) {
            QListWidgetItem* item = list->item(position);
            if (item->text() != lines[position].text)
                item->setText(lines[position].text);
            // The mark is set on every line, whether its text changed or not.
            showSlaveMark(*item, lines[position].mark, lines[position].description);
        }
        return true;
    }
    // Updates stay off while clearing and refilling, so the list is painted once, with the new
    // lines.
    list->setUpdatesEnabled(false);
    list->clear();
    for (const ListLine& line : lines) {
        auto* item = new QListWidgetItem(line.text);
        // Each item stores its table row, so lookups go by row and do not depend on position.
        item->setData(kRowRole, line.row);
        showSlaveMark(*item, line.mark, line.description);
        list->addItem(item);
    }
    list->setUpdatesEnabled(true);
    return false;
}

bool Form_HAUPT::showsSameRows(const QList<ListLine>& lines) const {
    const QListWidget* list = ui_->List1;
    // Same rows means the same count and the same row at each position, e.g. 0,2,5 shown and 0,2,5
    // rendered; texts may still differ.
    if (list->count() != lines.size())
        return false;
    for (int position = 0; position < lines.size(); ++position) {
        if (list->item(position)->data(kRowRole).toInt() != lines[position].row)
            return false;
    }
    return true;
}

void Form_HAUPT::selectRow(int row) {
    const int position = positionOfRow(row);
    // A row without a line selects nothing and loads no comment.
    if (position < 0)
        return;
    {
        // The list reports no change when the line is selected already; the comment is loaded
        // below for every selection alike, and only once.
        const QSignalBlocker quiet(ui_->List1);
        ui_->List1->setCurrentRow(position);
    }
    // Called directly, since the blocked signal did not fire.
    List1_Click();
}

int Form_HAUPT::positionOfRow(int row) const {
    const QListWidget* list = ui_->List1;
    // Linear search over the positions; -1 when no line carries the row.
    for (int position = 0; position < list->count(); ++position) {
        if (list->item(position)->data(kRowRole).toInt() == row)
            return position;
    }
    return -1;
}

int Form_HAUPT::selectedRow() const {
    const QList<QListWidgetItem*> selected = ui_->List1->selectedItems();
    // The first selected line's row, or -1 when none is selected.
    return selected.isEmpty() ? -1 : selected.first()->data(kRowRole).toInt();
}

void Form_HAUPT::Command_RESET_Click() {
    station_.gate.run([this] {
        QCoreApplication::processEvents();
        resetBusLine(station_.link, station_.messages);
    });
}

void Form_HAUPT::Command_SEARCH_Click() {
    station_.gate.run([this] { searchAndListSlaves(station_, search_->display(), *this, false); });
}

void Form_HAUPT::Command_SCRATCHPAD_Click() {
    station_.gate.run([this] { readEachScratchpad(station_, *this); });
}

void Form_HAUPT::Command_MESSEN_Click() {
    station_.gate.run([this] {
        QCoreApplication::processEvents();
        convertAllSensors(station_);
    });
}

void Form_HAUPT::Command_MESSEN_EINZELN_Click() {
    station_.gate.run([this] {
        // For each row it is given, the callback forwards the row and its ROM id to
        // measureOtherSlave with this station and returns that result.
        measureEachSlave(station_, *this, [this](int row, const QString& romId) {
            return measureOtherSlave(station_, row, romId);
        });
    });
}

void Form_HAUPT::List1_Click() {
    const int row = selectedRow();
    // With no selection, the edit box keeps its text.
    if (row >= 0)
        ui_->Text_EDIT->setText(station_.table.SLAVE_COMMENT[row]);
    // The row check comes first, so SLAVE_ROM is indexed only with a selection; an engaged model
    // enables the action.
    switchOutput_->setEnabled(row >= 0 && switchModelOf(station_.table.SLAVE_ROM[row]));
    const bool monitor = row >= 0 && isDs2438(station_.table.SLAVE_ROM[row]);
    measureHumidity_->setVisible(monitor);
    measureHumidity_->setEnabled(monitor);
    // Checked only when the voltage monitors say that this DS2438 gives a humidity.
    measureHumidity_->setChecked(
        monitor && givesHumidity(station_.voltageMonitors, station_.table.SLAVE_ROM[row]));
}

void Form_HAUPT::MENUE_FEUCHTE_MESSEN_Click(bool checked) {
    const int row = selectedRow();
    if (row < 0)
        return;
    // setHumidity is given the program folder and returns false when the choice was not stored.
    if (!setHumidity(station_.voltageMonitors, programFolder_, station_.table.SLAVE_ROM[row],
                     checked)) {
        // The mark shows what the file still says.
        measureHumidity_->setChecked(!checked);
        station_.messages.showMessage(
            QStringLiteral("QUENTARIS-SPANNUNG.txt - nicht gespeichert !"));
    }
}

void Form_HAUPT::MENUE_AUSGANG_SCHALTEN_Click() {
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString& romId = station_.table.SLAVE_ROM[row];
    std::optional<SwitchModel> model = switchModelOf(romId);
    if (!model)
        return;
    // The model moves into the dialog, which deletes itself on close. readState comes after show,
    // so the dialog is visible while the read waits for the bus or runs.
    auto* dialog = new Form_AUSGANG(station_, romId, std::move(*model), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->readState();
}

void Form_HAUPT::Check_EDIT_Click() {
    if (ui_->Check_EDIT->isChecked()) {
        ui_->Text_EDIT->show();
        ui_->Command_SAVE->show();
        // The selection is cleared, so Save does nothing until a line is picked and List1_Click
        // has filled the box.
        ui_->List1->clearSelection();
    } else {
        ui_->Text_EDIT->hide();
        ui_->Command_SAVE->hide();
        // Hiding the editor drops its text, so reopening it starts empty.
        ui_->Text_EDIT->clear();
    }
}

void Form_HAUPT::Command_SAVE_Click() {
    const int row = selectedRow();
    if (row < 0)
        return;
    // On failure, the text stays in the box for another try.
    if (!saveSlaveComment(station_.table, comments_, row, ui_->Text_EDIT->text())) {
        station_.messages.showMessage(QStringLiteral("Kommentar nicht gespeichert !"));
        return;
    }
    ui_->Text_EDIT->clear();
    // A full refresh, which also clears the selection.
    Command_REFRESH_Click();
}

void Form_HAUPT::MENUE_SEARCH_Click() {
    SearchDisplay& display = search_->display();
    display.load();
    display.show();
}

void Form_HAUPT::MENUE_HAND_Click() {
    showManualConsole(hand_, station_);
}

void Form_HAUPT::MENUE_TEMPERATURSENSOREN_Click() {
    // One dialog at a time, always for the line selected now.
    delete sensors_;
    sensors_ = new Form_SENSOREN(station_, *this, selectedRow(), this);
    sensors_->setAttribute(Qt::WA_DeleteOnClose);
    sensors_->show();
    sensors_->readSensor();
}

Form_SENSOREN* Form_HAUPT::sensorSettings() const {
    return sensors_;
}

void Form_HAUPT::Timer_ANZEIGE_Timer() {
    // Rebuilt each tick from the port menu's part (given the slave count), the series state and
    // the owserver caption, in that order.
    setWindowTitle(portMenu_->Timer_ANZEIGE_Timer(station_.table.SLAVE_COUNT) +
                   seriesCaption(series_->running(), series_->intervalSeconds()) +
                   owserver_->caption());
}

void Form_HAUPT::MENUE_KONFIG_SPEICHERN_Click() {
    SAVE_CONFIG(station_, programFolder_);
}

void Form_HAUPT::MENUE_BEENDEN_Click() {
    series_->stop();
    endProgram(station_);
}

void Form_HAUPT::MENUE_MESSREIHE_STARTEN_Click() {
    // The series starts inside the callback. On Accepted, the interval is read back from the
    // series, so what it actually took is offered next time.
    Form_MESSREIHE dialog(
        intervalSeconds_, shortestIntervalSeconds(station_.table),
        [this](int intervalSeconds) { return series_->start(intervalSeconds); }, this);
    if (dialog.exec() == QDialog::Accepted)
        intervalSeconds_ = series_->intervalSeconds();
}

void Form_HAUPT::MENUE_MESSREIHE_BEENDEN_Click() {
    series_->stop();
}

void Form_HAUPT::MENUE_VERLAUF_ANZEIGEN_Click() {
    // Created only when there is none; otherwise the existing window is brought forward.
    if (!history_) {
        history_ = new Form_VERLAUF(
            historyLogPath(programFolder_),
            [this](const QString& romId) { return commentOf(romId); }, station_.messages,
            programFolder_);
        history_->setAttribute(Qt::WA_DeleteOnClose);
        // Each logged cycle refreshes the window. Qt drops this connection when the window is
        // deleted.
        connect(series_.get(), &MeasuringSeries::cycleLogged, history_, &Form_VERLAUF::refresh);
        centreOnScreen(history_);
    }
    history_->show();
    history_->raise();
    history_->activateWindow();
}

void Form_HAUPT::MENUE_VERLAUF_EXPORTIEREN_Click() {
    exportHistoryAsked(
        this, historyLogPath(programFolder_), programFolder_,
        [this](const QString& romId) { return commentOf(romId); }, station_.messages);
}

void Form_HAUPT::MENUE_OWSERVER_Click() {
    // setServing returns a problem text, empty when there is none.
    const QString problem = owserver_->setServing(ui_->MENUE_OWSERVER->isChecked());
    // The mark shows whether it serves, whatever the click asked.
    ui_->MENUE_OWSERVER->setChecked(owserver_->serving());
    if (!problem.isEmpty())
        station_.messages.showMessage(problem);
}

void Form_HAUPT::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program; the other windows live on its port and table.
    // The series ends with it however the end came ("Beenden", "END", closing).
    series_->stop();
    // Skipped when the link already reports ending, so the program is ended once.
    if (!station_.link.ending())
        endProgram(station_);
    event->accept();
}

void Form_HAUPT::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The list takes what the window grows by; the row below it moves down with the bottom.
    const QSize grown = ui_->centralwidget->size() - designClient_;
    // When the client is smaller than designed in either direction, nothing is moved.
    if (grown.width() < 0 || grown.height() < 0)
        return;
    // E.g. a client 40 px wider and 20 px taller than designed gives the list 40 px more width and
    // 20 px more height, and moves the bottom row down 20 px.
    ui_->List1->setGeometry(designList_.adjusted(0, 0, grown.width(), grown.height()));
    for (QWidget* control :
         {static_cast<QWidget*>(ui_->Check_EDIT), static_cast<QWidget*>(ui_->Text_EDIT),
          static_cast<QWidget*>(ui_->Command_SAVE), static_cast<QWidget*>(ui_->Command_REFRESH)})
        control->move(control->x(), designBottomRowY_ + grown.height());
}

} // namespace quentaris
