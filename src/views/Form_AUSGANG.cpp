#include "views/Form_AUSGANG.h"

#include "link/MessageSink.h"
#include "registry/Station.h"
#include "switches/SwitchOutputs.h"
#include "views/BusControls.h"
#include "views/FormLook.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quentaris {

namespace {

// Two outputs share a line; more stand one a line, so that their states line up.
constexpr int kOutputsOnOneLine = 2;

// "A: ein, Pin low   B: aus, Pin high"
QString stateText(const QStringList& names, const OutputStates& outputs) {
    QStringList channels;
    for (qsizetype channel = 0; channel < outputs.size(); ++channel)
        channels << QStringLiteral("%1: %2, Pin %3")
                        .arg(names.value(channel),
                             outputs[channel].on ? QStringLiteral("ein") : QStringLiteral("aus"),
                             outputs[channel].sensedHigh ? QStringLiteral("high")
                                                         : QStringLiteral("low"));
    return channels.join(outputs.size() <= kOutputsOnOneLine ? QStringLiteral("   ")
                                                             : QStringLiteral("\n"));
}

} // namespace

Form_AUSGANG::Form_AUSGANG(Station& station, QString romId, SwitchModel model, QWidget* parent)
    : QDialog(parent), station_(station), romId_(std::move(romId)), model_(std::move(model)),
      output_(named(new QComboBox, "Combo_AUSGANG", QStringLiteral("Ausgang"))),
      state_(named(new QLabel, "Label_ZUSTAND", QStringLiteral("Zustand"))),
      on_(named(new QPushButton(QStringLiteral("Einschalten")), "Command_EIN",
                QStringLiteral("Einschalten"))),
      off_(named(new QPushButton(QStringLiteral("Ausschalten")), "Command_AUS",
                 QStringLiteral("Ausschalten"))) {
    setObjectName(QStringLiteral("Form_AUSGANG"));
    setWindowTitle(QStringLiteral("Ausgang schalten"));
    for (qsizetype channel = 0; channel < model_.outputNames.size(); ++channel)
        output_->addItem(model_.outputNames[channel], int(channel));
    on_->setToolTip(QStringLiteral("Der Transistor des Ausgangs leitet und zieht den Pin auf low"));
    off_->setToolTip(QStringLiteral("Der Transistor des Ausgangs sperrt"));

    auto* form = new QFormLayout;
    form->addRow(model_.deviceName + u':',
                 named(new QLabel(romId_), "Label_SCHALTER", model_.deviceName));
    form->addRow(QStringLiteral("Ausgang:"), output_);
    form->addRow(QStringLiteral("Zustand:"), state_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(on_);
    buttons->addWidget(off_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(on_, &QPushButton::clicked, this, &Form_AUSGANG::Command_EIN_Click);
    connect(off_, &QPushButton::clicked, this, &Form_AUSGANG::Command_AUS_Click);
    greyWhileBusy(station_.gate, this, {on_, off_});
}

void Form_AUSGANG::readState() {
    // Opened while a measuring cycle holds the bus, it reads right after the cycle.
    station_.gate.runInTurn(this, [this] { showState(readOutputs(station_, romId_)); });
}

void Form_AUSGANG::Command_EIN_Click() {
    switchChosen(true);
}

void Form_AUSGANG::Command_AUS_Click() {
    switchChosen(false);
}

void Form_AUSGANG::switchChosen(bool on) {
    const int channel = output_->currentData().toInt();
    SwitchOutcomeOf<OutputStates> outcome;
    station_.gate.run([&] { outcome = switchOutput(station_, romId_, channel, on); });
    showState(outcome.state);
    switch (outcome.result) {
    case SwitchResult::Done:
    case SwitchResult::BusNotReady: // the bus check has told the user
        return;
    case SwitchResult::NotTaken:
        station_.messages.showMessage(
            QStringLiteral("Ausgang %1 wurde nicht geschaltet: der %2 hat es nicht bestätigt "
                           "oder zeigt einen anderen Zustand.")
                .arg(model_.outputNames.value(channel), model_.deviceName));
        return;
    case SwitchResult::Unreadable:
        station_.messages.showMessage(
            QStringLiteral("Der %1 %2 antwortet nicht lesbar; nichts wurde geschaltet.")
                .arg(model_.deviceName, romId_));
        return;
    }
}

void Form_AUSGANG::showState(const std::optional<OutputStates>& outputs) {
    state_->setText(outputs ? stateText(model_.outputNames, *outputs)
                            : QStringLiteral("nicht lesbar"));
}

} // namespace quentaris
