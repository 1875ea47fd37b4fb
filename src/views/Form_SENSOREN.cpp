#include "views/Form_SENSOREN.h"

#include "link/MessageSink.h"
#include "registry/SlaveListRenderer.h"
#include "registry/Station.h"
#include "rom/FamilyTable.h"
#include "sensors/AlarmSearch.h"
#include "sensors/SensorFamily.h"
#include "sensors/SensorSettings.h"
#include "views/BusControls.h"
#include "views/FormLook.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace quentaris {

namespace {

// The sensor of the selected row, or nothing for no row or a slave of another family.
QString sensorOfRow(const SlaveTable& table, int row) {
    if (row < 0 || !table.inUse(row) || !sensorRegisterUnit(table.SLAVE_ROM[row]))
        return {};
    return table.SLAVE_ROM[row];
}

QString resolutionCaption(int bits) {
    const double ms = std::chrono::duration<double, std::milli>(conversionTime(bits)).count();
    return QStringLiteral("%1 Bit (%2 ms)").arg(bits).arg(QLocale().toString(ms, 'g', 5));
}

} // namespace

Form_SENSOREN::Form_SENSOREN(Station& station, SlaveListRenderer& mainList, int row,
                             QWidget* parent)
    : QDialog(parent), station_(station), mainList_(mainList),
      romId_(sensorOfRow(station.table, row)),
      sensor_(named(new QLabel, "Label_SENSOR", QStringLiteral("Sensor"))),
      family_(named(new QLabel, "Label_FAMILIE", QStringLiteral("Familie"))),
      power_(named(new QLabel, "Label_VERSORGUNG", QStringLiteral("Versorgung"))),
      resolution_(named(new QComboBox, "Combo_AUFLOESUNG", QStringLiteral("Auflösung"))),
      resolutionNote_(named(new QLabel, "Label_AUFLOESUNG_FEST", QStringLiteral("Hinweis"))),
      alarmHigh_(named(new QLineEdit, "Text_TH", QStringLiteral("TH in °C"))),
      alarmLow_(named(new QLineEdit, "Text_TL", QStringLiteral("TL in °C"))),
      apply_(named(new QPushButton(QStringLiteral("Übernehmen")), "Command_UEBERNEHMEN",
                   QStringLiteral("Übernehmen"))),
      applyAll_(named(new QPushButton(QStringLiteral("Für alle Sensoren übernehmen")),
                      "Command_ALLE_UEBERNEHMEN", QStringLiteral("Für alle Sensoren übernehmen"))),
      recall_(named(new QPushButton(QStringLiteral("Aus EEPROM laden")), "Command_EEPROM_LADEN",
                    QStringLiteral("Aus EEPROM laden"))),
      alarmSearch_(named(new QPushButton(QStringLiteral("Alarmsuche")), "Command_ALARMSUCHE",
                         QStringLiteral("Alarmsuche"))),
      alarms_(named(new QListWidget, "List_ALARM", QStringLiteral("Sensoren im Alarm"))) {
    setObjectName(QStringLiteral("Form_SENSOREN"));
    setWindowTitle(QStringLiteral("TEMPERATURSENSOREN"));
    for (int bits = kLowestResolution; bits <= kHighestResolution; ++bits)
        resolution_->addItem(resolutionCaption(bits), bits);
    resolution_->setCurrentIndex(resolution_->count() - 1);
    for (QLineEdit* limit : {alarmHigh_, alarmLow_}) {
        limit->setPlaceholderText(QStringLiteral("-55 … 125"));
        limit->setMaxLength(4);
    }
    alarmHigh_->setToolTip(QStringLiteral("Obere Alarmgrenze in ganzen °C (-55 bis 125)"));
    alarmLow_->setToolTip(QStringLiteral("Untere Alarmgrenze in ganzen °C (-55 bis 125), nicht "
                                         "über TH"));
    apply_->setToolTip(QStringLiteral("Schreibt in diesen Sensor, liest zurück, vergleicht und "
                                      "speichert im EEPROM"));
    recall_->setToolTip(QStringLiteral("Holt TH, TL und Auflösung aus dem EEPROM des Sensors "
                                       "zurück (verwirft nicht gespeicherte Änderungen)"));
    applyAll_->setToolTip(QStringLiteral("Dasselbe für jeden Temperatursensor der Liste"));
    alarmSearch_->setToolTip(QStringLiteral("Misst alle Sensoren und listet die im Alarm "
                                            "(Temperatur ≥ TH oder ≤ TL)"));
    resolutionNote_->setWordWrap(true);
    resolutionNote_->hide();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Sensor:"), sensor_);
    form->addRow(QStringLiteral("Familie:"), family_);
    form->addRow(QStringLiteral("Versorgung:"), power_);
    form->addRow(QStringLiteral("Auflösung:"), resolution_);
    form->addRow(QString(), resolutionNote_);
    form->addRow(QStringLiteral("TH (°C):"), alarmHigh_);
    form->addRow(QStringLiteral("TL (°C):"), alarmLow_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(apply_);
    buttons->addWidget(applyAll_);
    buttons->addWidget(recall_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(alarmSearch_);
    layout->addWidget(new QLabel(QStringLiteral("Sensoren im Alarm:")));
    layout->addWidget(alarms_);

    connect(apply_, &QPushButton::clicked, this, &Form_SENSOREN::Command_UEBERNEHMEN_Click);
    connect(applyAll_, &QPushButton::clicked, this, &Form_SENSOREN::Command_ALLE_UEBERNEHMEN_Click);
    connect(alarmSearch_, &QPushButton::clicked, this, &Form_SENSOREN::Command_ALARMSUCHE_Click);
    connect(recall_, &QPushButton::clicked, this, &Form_SENSOREN::Command_EEPROM_LADEN_Click);
    // Without a sensor of its own, its buttons stay grey also after a bus operation.
    QList<QWidget*> busControls{applyAll_, alarmSearch_};
    if (!romId_.isEmpty()) {
        busControls << apply_ << recall_;
    } else {
        apply_->setEnabled(false);
        recall_->setEnabled(false);
    }
    greyWhileBusy(station_.gate, this, busControls);

    showSettings();
}

bool Form_SENSOREN::sensorListed() {
    if (station_.table.rowOf(romId_))
        return true;
    station_.messages.showMessage(
        QStringLiteral("Sensor %1 steht nicht mehr in der Liste: bitte neu auswählen").arg(romId_));
    return false;
}

int Form_SENSOREN::chosenResolution() const {
    return resolution_->currentData().toInt();
}

void Form_SENSOREN::showSettings() {
    if (romId_.isEmpty()) {
        sensor_->setText(QStringLiteral("kein Temperatursensor ausgewählt"));
        return;
    }
    sensor_->setText(romId_);
    family_->setText(romId_.right(2) + QStringLiteral("  ") + FAMILY_TEXT(romId_));
    power_->setText(powerModeText(station_.table.health.value(romId_).parasitePower));
    const bool adjustable = takesResolution(romId_);
    resolution_->setEnabled(adjustable);
    resolutionNote_->setVisible(!adjustable);
    if (!adjustable) {
        resolution_->setCurrentIndex(resolution_->findData(kHighestResolution));
        resolutionNote_->setText(QStringLiteral(
            "DS18S20: feste Auflösung (½ °C, 750 ms), nicht einstellbar. "
            "\"Für alle Sensoren übernehmen\" gibt DS18B20 und DS1822 dann 12 Bit."));
    }
    const std::optional<int> row = station_.table.rowOf(romId_);
    const std::optional<SensorSettings> settings =
        row ? scratchpadSettings(romId_, station_.table.SLAVE_SCRATCHPAD[*row]) : std::nullopt;
    if (!settings)
        return;
    alarmHigh_->setText(QString::number(settings->alarmHigh));
    alarmLow_->setText(QString::number(settings->alarmLow));
    if (adjustable)
        resolution_->setCurrentIndex(resolution_->findData(settings->resolutionBits));
}

void Form_SENSOREN::readSensor() {
    if (romId_.isEmpty())
        return;
    station_.gate.run([this] {
        if (sensorListed() && readSensorSettings(station_, romId_))
            readParasitePower(station_, romId_);
    });
    showSettings();
    mainList_.Command_REFRESH_Click();
}

void Form_SENSOREN::Command_UEBERNEHMEN_Click() {
    const SettingsInput input =
        settingsFromTexts(alarmHigh_->text(), alarmLow_->text(), chosenResolution());
    if (!input.settings) {
        station_.messages.showMessage(input.problem);
        return;
    }
    station_.gate.run([&] {
        if (!sensorListed())
            return;
        const SettingOutcome outcome = applySensorSettings(station_, romId_, *input.settings);
        mainList_.Command_REFRESH_Click();
        if (outcome.result == SettingResult::Done)
            station_.messages.showMessage(
                QStringLiteral("Einstellung übernommen und im EEPROM gespeichert"));
        else if (!outcome.message.isEmpty())
            station_.messages.showMessage(outcome.message);
    });
    // What the sensor holds now: a refused setting has been undone from its EEPROM.
    showSettings();
}

void Form_SENSOREN::Command_ALLE_UEBERNEHMEN_Click() {
    const SettingsInput input =
        settingsFromTexts(alarmHigh_->text(), alarmLow_->text(), chosenResolution());
    if (!input.settings) {
        station_.messages.showMessage(input.problem);
        return;
    }
    station_.gate.run([&] {
        const QList<RowOutcome> outcomes = applyToEverySensor(station_, *input.settings);
        mainList_.Command_REFRESH_Click();
        if (station_.link.ending() || outcomes.isEmpty())
            return;
        const QString summary = summaryOfOutcomes(outcomes);
        station_.messages.showMessage(
            summary.isEmpty()
                ? QStringLiteral("Einstellung von %1 Sensoren übernommen und im EEPROM gespeichert")
                      .arg(outcomes.size())
                : summary);
    });
}

void Form_SENSOREN::Command_EEPROM_LADEN_Click() {
    station_.gate.run([this] {
        if (sensorListed() && recallSettings(station_, romId_))
            readSensorSettings(station_, romId_);
    });
    showSettings();
    mainList_.Command_REFRESH_Click();
}

void Form_SENSOREN::Command_ALARMSUCHE_Click() {
    station_.gate.run([this] {
        const std::optional<QList<SensorInAlarm>> found = findSensorsInAlarm(station_);
        if (station_.link.ending())
            return;
        mainList_.Command_REFRESH_Click();
        alarms_->clear();
        if (!found)
            return;
        if (found->isEmpty())
            alarms_->addItem(QStringLiteral("kein Sensor im Alarm"));
        for (const SensorInAlarm& sensor : *found)
            alarms_->addItem(sensor.romId + QStringLiteral("   ") + sensor.temperature);
    });
}

} // namespace quentaris
