#pragma once

#include "switches/SwitchOutputs.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace quentaris {

struct Station;

// "Ausgang schalten..." of a DS2413's or DS2408's list line: the switch's outputs and sensed pins
// as read from it, and "Einschalten"/"Ausschalten" for the output chosen. Each click switches
// through the station's gate and shows the state read back; a refusal is told with the state the
// device still holds. Nothing is switched but on a click.
class Form_AUSGANG final : public QDialog {
    Q_OBJECT
public:
    // `model`: the switch's family and outputs, as switchModelOf gives them for `romId`.
    Form_AUSGANG(Station& station, QString romId, SwitchModel model, QWidget* parent);

    // Reads the outputs and pins and shows them, now or after the operation that holds the bus.
    void readState();
    void Command_EIN_Click();
    void Command_AUS_Click();

private:
    void switchChosen(bool on);
    void showState(const std::optional<OutputStates>& outputs);

    Station& station_;
    const QString romId_;
    const SwitchModel model_;
    QComboBox* output_;
    QLabel* state_;
    QPushButton* on_;
    QPushButton* off_;
};

} // namespace quentaris
