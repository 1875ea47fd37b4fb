/*
 * A window of manual bus commands: fixed tests, the entries of kConsoleCommandButtons, single
 * reads and numbered byte rows are each wired to run their ManualConsole call inside runOnBus.
 * runOnBus passes the call through the station's gate and sets running_ while it runs. closeEvent
 * and runOnBus share closing_ and running_, so a window closed during its own command is deleted
 * only after that command returns. Results go back into the boxes with colours: green or red from
 * a ConsoleResult, red for no answer, and the design palette otherwise. A 100 ms timer keeps the
 * title on the link's port caption.
 */
#include "views/Form_HAND.h"

#include "link/PortCaption.h"
#include "registry/Station.h"
#include "ui_Form_HAND.h"
#include "views/BusControls.h"
#include "views/EndProgram.h"
#include "views/FormLook.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

namespace quentaris {

namespace {

// Number of numbered byte rows: index 0 to 8 is appended to the Command_BYTE_READ_,
// Command_BYTE_WRITE_ and matching box names.
constexpr int kRows = 9;

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

void setBackground(QWidget* box, const QColor& colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

// Back to the colour the box was designed with.
void resetBackground(QWidget* box) {
    // A default-constructed QPalette takes the application palette, dropping any colour set by
    // setBackground.
    box->setPalette(QPalette());
}

// A read box is red while it shows a command that got no answer, as designed otherwise.
void showAnswered(QWidget* box, bool answered) {
    if (answered)
        resetBackground(box);
    else
        setBackground(box, kRed);
}

QColor colourOf(const ConsoleResult& result) {
    // Any colour other than Green shows as red.
    return result.colour == ResultColour::Green ? kGreen : kRed;
}

void showResult(QLineEdit* box, const ConsoleResult& result) {
    box->setText(result.text);
    setBackground(box, colourOf(result));
}

// The check indicators are labels: their background is the window colour.
void showCheck(QLabel* label, const ConsoleResult& result) {
    label->setText(result.text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colourOf(result));
    label->setPalette(palette);
}

} // namespace

Form_HAND::Form_HAND(Station& station)
    : ui_(std::make_unique<Ui::Form_HAND>()), station_(station), console_(station),
      Timer_ANZEIGE(new QTimer(this)) {
    ui_->setupUi(this);
    showMenuBarToolTips(ui_->menubar);
    // Both read boxes start yellow, until their first read colours them.
    setBackground(ui_->Text_ROM_READ, kYellow);
    setBackground(ui_->Text_SCRATCHPAD_READ, kYellow);
    QPalette listPalette = ui_->List1->palette();
    // The list takes the button colour as its base.
    listPalette.setColor(QPalette::Base, listPalette.color(QPalette::Button));
    ui_->List1->setPalette(listPalette);

    bindResultButton(ui_->Command_VERBINDUNGSTEST, ui_->Text_VERBINDUNGSTEST, ConsoleTest::Echo);
    bindResultButton(ui_->Command_PINTEST, ui_->Text_PINTEST, ConsoleTest::PinTest);
    bindResultButton(ui_->Command_PIN_LOW, ui_->Text_PIN_LOW, ConsoleTest::PinLow);
    bindResultButton(ui_->Command_PIN_MAX_POWER, ui_->Text_PIN_MAX_POWER, ConsoleTest::PinMaxPower);
    bindResultButton(ui_->Command_RESET_PRESENCE, ui_->Text_RESET_PRESENCE,
                     ConsoleTest::ResetPresence);
    for (const ConsoleCommandButton& command : kConsoleCommandButtons) {
        auto* button = findChild<QPushButton*>(QString::fromLatin1(command.objectName));
        Q_ASSERT(button);
        connect(button, &QPushButton::clicked, this,
                [this, &command] { runOnBus([&] { console_.send(command); }); });
        busButtons_.append(button);
    }
    // The reads with handlers of their own, bound by member pointer and gathered as bus buttons
    // like the rest.
    const QList<std::pair<QPushButton*, void (Form_HAND::*)()>> handlers{
        {ui_->Command_ROM_READ, &Form_HAND::Command_ROM_READ_Click},
        {ui_->Command_SCRATCHPAD_READ, &Form_HAND::Command_SCRATCHPAD_READ_Click},
        {ui_->Command_BIT_READ, &Form_HAND::Command_BIT_READ_Click},
        {ui_->Command_2BIT_READ, &Form_HAND::Command_2BIT_READ_Click},
        {ui_->Command16, &Form_HAND::Command16_Click},
    };
    for (const auto& [button, handler] : handlers) {
        connect(button, &QPushButton::clicked, this, handler);
        busButtons_.append(button);
    }
    bindIndexed(QStringLiteral("Command_BYTE_READ_"), &Form_HAND::Command_BYTE_READ_Click);
    bindIndexed(QStringLiteral("Command_BYTE_WRITE_"), &Form_HAND::Command_BYTE_WRITE_Click);
    connect(ui_->Command15, &QPushButton::clicked, this, &Form_HAND::Command15_Click);
    connect(ui_->menue_schliessen, &QAction::triggered, this, &Form_HAND::menue_schliessen_Click);
    connect(ui_->MENUE_END, &QAction::triggered, this, &Form_HAND::MENUE_END_Click);

    // Every button gathered above is handed over here, so all binding must come before this call.
    // Command15 only clears a box and is left out, so it stays usable while the bus is busy.
    greyWhileBusy(station_.gate, this, busButtons_);

    Timer_ANZEIGE->setObjectName(QStringLiteral("Timer_ANZEIGE"));
    Timer_ANZEIGE->setInterval(100);
    connect(Timer_ANZEIGE, &QTimer::timeout, this, &Form_HAND::Timer_ANZEIGE_Timer);
    Timer_ANZEIGE->start();

    centreOnScreen(this);
}

Form_HAND::~Form_HAND() = default;

void Form_HAND::closeEvent(QCloseEvent* event) {
    // Set before any deletion, so showManualConsole makes a fresh console even while this one
    // still waits for deleteLater.
    closing_ = true;
    // A command of this console still runs below us on the stack: it deletes us when done.
    if (!running_)
        deleteLater();
    event->accept();
}

void Form_HAND::bindResultButton(QPushButton* button, QLineEdit* box, ConsoleTest test) {
    // box and test are copied into the outer lambda. The inner one refers to them, which holds
    // because runOnBus uses the operation only within its own call.
    connect(button, &QPushButton::clicked, this,
            [this, box, test] { runOnBus([&] { showResult(box, console_.runTest(test)); }); });
    busButtons_.append(button);
}

void Form_HAND::bindIndexed(const QString& prefix, void (Form_HAND::*handler)(int)) {
    for (int index = 0; index < kRows; ++index) {
        auto* button = indexed<QPushButton>(prefix, index);
        connect(button, &QPushButton::clicked, this,
                [this, handler, index] { (this->*handler)(index); });
        busButtons_.append(button);
    }
}

template <typename Control> Control* Form_HAND::indexed(const QString& prefix, int index) const {
    // The child is found by prefix and index: Text_BYTE_READ_HEX_ and 3 give Text_BYTE_READ_HEX_3.
    auto* control = findChild<Control*>(prefix + QString::number(index));
    Q_ASSERT(control);
    return control;
}

void Form_HAND::runOnBus(const std::function<void()>& operation) {
    // running_ covers only the operation, so a close arriving while it runs leaves deletion to the
    // check below.
    station_.gate.run([&] {
        running_ = true;
        operation();
        running_ = false;
    });
    // Checked whether or not the gate ran the operation. A window closed during its command is
    // deleted here, once nothing of it is left on the stack.
    if (closing_)
        deleteLater();
}

void Form_HAND::Command_ROM_READ_Click() {
    runOnBus([&] {
        ui_->Text_ROM_READ->clear();
        setBackground(ui_->Text_ROM_READ, kGreen);
        ui_->Text_ROM_READ->setText(console_.readRomId());
        // An id that fails its check was stored nowhere: its bytes show in red.
        const ConsoleResult check = ManualConsole::romIdCheck(ui_->Text_ROM_READ->text());
        setBackground(ui_->Text_ROM_READ, colourOf(check));
        showCheck(ui_->Label_ROM_CRC, check);
    });
}

void Form_HAND::Command_SCRATCHPAD_READ_Click() {
    runOnBus([&] {
        ui_->Text_SCRATCHPAD_READ->clear();
        setBackground(ui_->Text_SCRATCHPAD_READ, kGreen);
        ui_->Text_SCRATCHPAD_READ->setText(console_.readScratchpad());
        showCheck(ui_->Label_SCRATCHPAD_CRC,
                  ManualConsole::scratchpadCheck(ui_->Text_SCRATCHPAD_READ->text()));
    });
}

void Form_HAND::readBits(bool (ManualConsole::*read)(BitTexts&)) {
    runOnBus([&] {
        // The read method starts from the boxes' current texts and may change them. Both are
        // written back whether it answered or not.
        BitTexts texts{ui_->Text_BIT_READ->text(), ui_->Text_BIT_READ_LANG->text()};
        const bool answered = (console_.*read)(texts);
        ui_->Text_BIT_READ->setText(texts.bitRead);
        ui_->Text_BIT_READ_LANG->setText(texts.log);
        // Only the single-bit box turns red on no answer; the log box keeps its colours.
        showAnswered(ui_->Text_BIT_READ, answered);
    });
}

void Form_HAND::Command_BIT_READ_Click() {
    readBits(&ManualConsole::readOneBit);
}

void Form_HAND::Command_2BIT_READ_Click() {
    readBits(&ManualConsole::readTwoBits);
}

void Form_HAND::Command15_Click() {
    ui_->Text_BIT_READ_LANG->clear();
}

void Form_HAND::Command_BYTE_READ_Click(int index) {
    runOnBus([&] {
        const std::optional<ManualConsole::ByteTexts> texts = console_.readByte();
        auto* hex = indexed<QLineEdit>(QStringLiteral("Text_BYTE_READ_HEX_"), index);
        auto* decimal = indexed<QLineEdit>(QStringLiteral("Text_BYTE_READ_DEZ_"), index);
        // With no answer, both boxes show kNoAnswerText and turn red.
        hex->setText(texts ? texts->hex : kNoAnswerText);
        decimal->setText(texts ? texts->decimal : kNoAnswerText);
        showAnswered(hex, texts.has_value());
        showAnswered(decimal, texts.has_value());
    });
}

void Form_HAND::Command_BYTE_WRITE_Click(int index) {
    runOnBus([&] {
        QLineEdit* entry = indexed<QLineEdit>(QStringLiteral("Text_WRITE_BYTE_"), index);
        // A failed write turns the entry red and leaves its text in place for correcting.
        if (console_.writeByte(entry->text()))
            resetBackground(entry);
        else
            setBackground(entry, kRed);
    });
}

void Form_HAND::Command16_Click() {
    runOnBus([&] {
        ui_->List1->clear();
        // parseByteCount gives the text to show back and a count only when usable; without one the
        // box goes red and nothing is read.
        const ByteCount count = ManualConsole::parseByteCount(ui_->Text_ANZ_BYTES->text());
        ui_->Text_ANZ_BYTES->setText(count.text);
        if (!count.count) {
            setBackground(ui_->Text_ANZ_BYTES, kRed);
            return;
        }
        resetBackground(ui_->Text_ANZ_BYTES);
        // Each line from readBytes is added as it comes, into the list cleared above.
        console_.readBytes(*count.count, [&](const QString& line) { ui_->List1->addItem(line); });
    });
}

void Form_HAND::menue_schliessen_Click() {
    close();
}

void Form_HAND::MENUE_END_Click() {
    endProgram(station_);
}

void Form_HAND::Timer_ANZEIGE_Timer() {
    // Rebuilt every 100 ms, so a port change made elsewhere reaches the title.
    setWindowTitle(portCaption(station_.link.port()));
}

void showManualConsole(QPointer<Form_HAND>& console, Station& station) {
    // A console marked closing is waiting for deleteLater, so it is replaced rather than shown
    // again. QPointer becomes null once the old one is deleted.
    if (!console || console->closing())
        console = new Form_HAND(station);
    console->show();
    console->raise();
    console->activateWindow();
}

} // namespace quentaris
