#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quentaris {

struct Station;
class SlaveListRenderer;

// The temperature sensor settings of "DEVICES / TEMPERATURSENSOREN": for the sensor of the list
// line selected when it opened, its family, power mode, resolution and alarm limits TH/TL;
// "Übernehmen" writes them to that sensor, "Für alle Sensoren übernehmen" to every sensor row,
// "Aus EEPROM laden" brings back what the sensor's EEPROM holds, and "Alarmsuche" lists the sensors
// in alarm with their temperatures. Bus work goes through the station's gate and the sensor
// settings module. The dialog keeps its sensor by ROM id: a search may refill the rows while it
// is open, and a sensor no longer listed is refused with a message.
class Form_SENSOREN final : public QDialog {
    Q_OBJECT
public:
    // `row` is the selected row, or -1.
    Form_SENSOREN(Station& station, SlaveListRenderer& mainList, int row, QWidget* parent);

    // Reads the sensor's settings and power mode; the fields stay empty when the bus refused.
    void readSensor();
    void Command_UEBERNEHMEN_Click();
    void Command_ALLE_UEBERNEHMEN_Click();
    void Command_ALARMSUCHE_Click();
    void Command_EEPROM_LADEN_Click();

private:
    int chosenResolution() const;
    void showSettings();
    // Whether the list still has the dialog's sensor; tells the user when it has not.
    bool sensorListed();

    Station& station_;
    SlaveListRenderer& mainList_;
    // Empty when the dialog opened without a sensor.
    const QString romId_;
    QLabel* sensor_;
    QLabel* family_;
    QLabel* power_;
    QComboBox* resolution_;
    QLabel* resolutionNote_;
    QLineEdit* alarmHigh_;
    QLineEdit* alarmLow_;
    QPushButton* apply_;
    QPushButton* applyAll_;
    QPushButton* recall_;
    QPushButton* alarmSearch_;
    QListWidget* alarms_;
};

} // namespace quentaris
