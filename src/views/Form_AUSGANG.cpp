#include "views/Form_AUSGANG.h"

#include "link/MessageSink.h"
#include "registry/Station.h"
#include "switches/Ds2413Switch.h"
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

QString outputName(int channel) {
    return channel == 0 ? QStringLiteral("A") : QStringLiteral("B");
}

// "A: ein, Pin low   B: aus, Pin high"
QString stateText(const Ds2413State& state) {
    QStringList channels;
    for (int channel = 0; channel < kDs2413Channels; ++channel)
        channels << QStringLiteral("%1: %2, Pin %3")
                        .arg(outputName(channel),
                             state.outputOn[channel] ? QStringLiteral("ein")
                                                     : QStringLiteral("aus"),
                             state.sensedHigh[channel] ? QStringLiteral("high")
                                                       : QStringLiteral("low"));
    return channels.join(QStringLiteral("   "));
}

} // namespace

Form_AUSGANG::Form_AUSGANG(Station& station, QString romId, QWidget* parent)
    : QDialog(parent), station_(station), romId_(std::move(romId)),
      output_(named(new QComboBox, "Combo_AUSGANG", QStringLiteral("Ausgang"))),
      state_(named(new QLabel, "Label_ZUSTAND", QStringLiteral("Zustand"))),
      on_(named(new QPushButton(QStringLiteral("Einschalten")), "Command_EIN",
                QStringLiteral("Einschalten"))),
      off_(named(new QPushButton(QStringLiteral("Ausschalten")), "Command_AUS",
                 QStringLiteral("Ausschalten"))) {
    setObjectName(QStringLiteral("Form_AUSGANG"));
    setWindowTitle(QStringLiteral("Ausgang schalten"));
    for (int channel = 0; channel < kDs2413Channels; ++channel)
        output_->addItem(outputName(channel), channel);
    on_->setToolTip(QStringLiteral("Der Transistor des Ausgangs leitet und zieht den Pin auf low"));
    off_->setToolTip(QStringLiteral("Der Transistor des Ausgangs sperrt"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("DS2413:"),
                 named(new QLabel(romId_), "Label_SCHALTER", QStringLiteral("DS2413")));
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
    station_.gate.runInTurn(this, [this] {
        const std::optional<Ds2413State> state = readDs2413(station_, romId_);
        showState(state ? &*state : nullptr);
    });
}

void Form_AUSGANG::Command_EIN_Click() {
    switchOutput(true);
}

void Form_AUSGANG::Command_AUS_Click() {
    switchOutput(false);
}

void Form_AUSGANG::switchOutput(bool on) {
    const int channel = output_->currentData().toInt();
    SwitchOutcome outcome;
    station_.gate.run([&] { outcome = switchDs2413(station_, romId_, channel, on); });
    showState(outcome.state ? &*outcome.state : nullptr);
    switch (outcome.result) {
    case SwitchResult::Done:
    case SwitchResult::BusNotReady: // the bus check has told the user
        return;
    case SwitchResult::NotTaken:
        station_.messages.showMessage(
            QStringLiteral("Ausgang %1 wurde nicht geschaltet: der DS2413 hat es nicht bestätigt "
                           "oder zeigt einen anderen Zustand.")
                .arg(outputName(channel)));
        return;
    case SwitchResult::Unreadable:
        station_.messages.showMessage(
            QStringLiteral("Der DS2413 %1 antwortet nicht lesbar; nichts wurde geschaltet.")
                .arg(romId_));
        return;
    }
}

void Form_AUSGANG::showState(const Ds2413State* state) {
    state_->setText(state ? stateText(*state) : QStringLiteral("nicht lesbar"));
}

} // namespace quentaris
