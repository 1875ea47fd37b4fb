#pragma once

#include "console/ManualConsole.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTimer;

namespace Ui {
class Form_HAND;
}

namespace quentaris {

struct Station;

// The manual console: drives the bus one interface command at a time. Its bus buttons go
// through the station's operation gate and are greyed while any bus operation runs. A window of
// its own without owner, so that the main view can come to the front over it. Closing it
// deletes it (after its own running command, if any), so that the next one starts from the
// design values.
class Form_HAND final : public QMainWindow {
    Q_OBJECT
public:
    explicit Form_HAND(Station& station);
    ~Form_HAND() override;

    // Closed and on its way out; "Hand" then makes a new one.
    bool closing() const { return closing_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void bindResultButton(QPushButton* button, QLineEdit* box, ConsoleTest test);
    void bindIndexed(const QString& prefix, void (Form_HAND::*handler)(int));
    // Runs a bus operation through the gate; a click while another runs starts nothing.
    void runOnBus(const std::function<void()>& operation);

    void Command_ROM_READ_Click();
    void Command_SCRATCHPAD_READ_Click();
    void Command_BIT_READ_Click();
    void Command_2BIT_READ_Click();
    void Command15_Click();
    void Command_BYTE_READ_Click(int index);
    void Command_BYTE_WRITE_Click(int index);
    void Command16_Click();
    void menue_schliessen_Click();
    void MENUE_END_Click();
    void Timer_ANZEIGE_Timer();

    template <typename Control> Control* indexed(const QString& prefix, int index) const;
    void readBits(bool (ManualConsole::*read)(BitTexts&));

    std::unique_ptr<Ui::Form_HAND> ui_;
    Station& station_;
    ManualConsole console_;
    QTimer* Timer_ANZEIGE;
    QList<QWidget*> busButtons_;
    bool running_ = false;
    bool closing_ = false;
};

// "Hand" of the main view: shows the console, creating it when there is none (a closed one is
// gone), and brings it to the front. Whoever holds `console` deletes one still open at the end.
void showManualConsole(QPointer<Form_HAND>& console, Station& station);

} // namespace quentaris
