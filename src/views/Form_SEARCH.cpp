#include "views/Form_SEARCH.h"

#include "chain/TableAlongCable.h"
#include "link/MessageSink.h"
#include "registry/Station.h"
#include "rom/RomSearch.h"
#include "ui_Form_SEARCH.h"
#include "views/BusControls.h"
#include "views/EndProgram.h"
#include "views/FormLook.h"
#include "views/SlaveMarkLook.h"

#include <QCloseEvent>

namespace quentaris {

class Form_SEARCH::Display final : public SearchDisplay {
public:
    explicit Display(Form_SEARCH& view) : view_(view) {}

    void load() override { view_.load(); }
    void show() override { view_.showView(); }
    QString logText() const override {
        return view_.loaded_ ? view_.ui_->Text_SEARCH->toPlainText() : QString();
    }
    void setLogText(const QString& text) override {
        if (!view_.loaded_)
            return;
        view_.ui_->Text_SEARCH->setPlainText(text);
        view_.ui_->Text_SEARCH->moveCursor(QTextCursor::End);
    }
    void setRomIdText(const QString& text) override {
        if (view_.loaded_)
            view_.ui_->Text_ROM_ID_STRING->setText(text);
    }
    void clearFound() override {
        if (view_.loaded_)
            view_.ui_->List1->clear();
    }
    void addFound(const QString& romId) override { addFoundLine(romId, romId); }
    // The line of a found code, the code's mark beside whatever text shows it.
    void addFoundLine(const QString& romId, const QString& text) {
        if (!view_.loaded_)
            return;
        // A code whose check byte is wrong is listed as found, with its mark.
        auto* item = new QListWidgetItem(text);
        const SlaveMark mark = slaveMark(romId, SlaveHealth());
        showSlaveMark(*item, mark, slaveMarkText(mark));
        view_.ui_->List1->addItem(item);
    }
    bool closeWhenDone() const override { return view_.ui_->Check_SCHLIESSEN->isChecked(); }
    void unload() override { view_.unload(); }

private:
    Form_SEARCH& view_;
};

Form_SEARCH::Form_SEARCH(Station& station, SlaveListRenderer& mainList)
    : ui_(std::make_unique<Ui::Form_SEARCH>()), station_(station), mainList_(mainList),
      display_(std::make_unique<Display>(*this)) {
    ui_->setupUi(this);
    showMenuBarToolTips(ui_->menubar);
    ui_->Text_ROM_ID_STRING->setFont(captionFont(7.8, true));
    ui_->List1->setFont(fixedPitchFont(10.8, true));
    // The form's design size is its client area; the menu bar comes on top.
    fitControlsToCaptions(ui_->centralwidget);
    setFixedSize(size().expandedTo(ui_->centralwidget->minimumSize()) +
                 QSize(0, menuBar()->sizeHint().height()));

    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, &Form_SEARCH::Timer1_Timer);
    connect(ui_->Command_SEARCH, &QPushButton::clicked, this, &Form_SEARCH::Command_SEARCH_Click);
    connect(ui_->MENUE_END, &QAction::triggered, this, &Form_SEARCH::MENUE_END_Click);
    greyWhileBusy(station_.gate, this, {ui_->Command_SEARCH});
}

Form_SEARCH::~Form_SEARCH() = default;

SearchDisplay& Form_SEARCH::display() {
    return *display_;
}

void Form_SEARCH::Command_SEARCH_Click() {
    if (!ui_->Check_REIHENFOLGE->isChecked()) {
        station_.gate.run([this] { searchAndListSlaves(station_, *display_, mainList_, true); });
        return;
    }
    TableOrdering ordering;
    station_.gate.run([&] { ordering = searchAlongCable(station_, *display_, mainList_, true); });
    if (ordering.ordered)
        listFoundAlongCable(ordering.chained);
    // Told once the bus is free again: the box waits for OK.
    if (!ordering.message.isEmpty())
        station_.messages.showMessage(ordering.message);
}

void Form_SEARCH::listFoundAlongCable(int chained) {
    display_->clearFound();
    const SlaveTable& table = station_.table;
    for (int row = 0; row < SlaveTable::kRowCount && table.inUse(row); ++row) {
        const QString& romId = table.SLAVE_ROM[row];
        display_->addFoundLine(romId, row < chained ? placedRomIdText(row + 1, romId) : romId);
    }
}

void Form_SEARCH::MENUE_END_Click() {
    endProgram(station_);
}

void Form_SEARCH::Timer1_Timer() {
    setWindowTitle(QStringLiteral("%1 Slaves found   ").arg(station_.table.SLAVE_COUNT));
}

void Form_SEARCH::closeEvent(QCloseEvent* event) {
    // Closing unloads; the window object stays for the next load.
    unload();
    event->accept();
}

void Form_SEARCH::load() {
    if (loaded_)
        return;
    resetToDesign();
    loaded_ = true;
    Timer1.start();
}

void Form_SEARCH::showView() {
    if (!placed_) {
        placed_ = true;
        centreOnScreen(this);
    }
    QMainWindow::show();
    raise();
    activateWindow();
}

void Form_SEARCH::unload() {
    if (!loaded_)
        return;
    loaded_ = false;
    Timer1.stop();
    hide();
}

void Form_SEARCH::resetToDesign() {
    ui_->Text_SEARCH->clear();
    ui_->Text_ROM_ID_STRING->clear();
    ui_->List1->clear();
    ui_->Check_SCHLIESSEN->setChecked(true);
    ui_->Check_REIHENFOLGE->setChecked(false);
    setWindowTitle(QStringLiteral("Form1"));
}

} // namespace quentaris
