#include "registry/SlaveHealth.h"

#include "rom/RomIdText.h"

namespace quentaris {

void SlaveHealth::record(ReadingOutcome outcome) {
    lastReading = outcome;
    // A power-on value came through its check: the sensor answered, it only did not convert.
    if (outcome == ReadingOutcome::Damaged || outcome == ReadingOutcome::NoAnswer ||
        outcome == ReadingOutcome::Implausible)
        ++failedReadings;
}

SlaveMark slaveMark(const QString& romId, const SlaveHealth& health) {
    if (!romIdPassesCheck(romId))
        return SlaveMark::IdDamaged;
    const ReadingOutcome reading = health.lastReading.value_or(ReadingOutcome::Checked);
    // A refused setting outlasts readings that pass; a failing reading is more urgent.
    if (health.settingNotTaken &&
        (reading == ReadingOutcome::Checked || reading == ReadingOutcome::PowerOn))
        return SlaveMark::SettingNotTaken;
    switch (reading) {
    case ReadingOutcome::Checked:
        return SlaveMark::Checked;
    case ReadingOutcome::Damaged:
        return SlaveMark::ScratchpadDamaged;
    case ReadingOutcome::PowerOn:
        return SlaveMark::PowerOnValue;
    case ReadingOutcome::NoAnswer:
        return SlaveMark::NoAnswer;
    case ReadingOutcome::Implausible:
        return SlaveMark::ImplausibleValue;
    }
    Q_UNREACHABLE();
}

QString slaveMarkText(SlaveMark mark) {
    switch (mark) {
    case SlaveMark::Checked:
        return QStringLiteral("geprüft: ROM-ID richtig, letzte Messung ohne Befund");
    case SlaveMark::IdDamaged:
        return QStringLiteral("ROM-ID beschädigt: CRC falsch");
    case SlaveMark::ScratchpadDamaged:
        return QStringLiteral("Scratchpad beschädigt: CRC auch beim zweiten Lesen falsch");
    case SlaveMark::PowerOnValue:
        return QStringLiteral("Einschaltwert: seit dem Einschalten nicht gemessen");
    case SlaveMark::NoAnswer:
        return QStringLiteral("keine Antwort bei der letzten Messung");
    case SlaveMark::SettingNotTaken:
        return QStringLiteral("Einstellung nicht übernommen: Zurückgelesenes weicht ab (Nachbau?)");
    case SlaveMark::ImplausibleValue:
        return QStringLiteral("Messwert unplausibel: außerhalb des Messbereichs des Bausteins");
    }
    Q_UNREACHABLE();
}

QString slaveHealthDescription(SlaveMark mark, const SlaveHealth& health) {
    QString description =
        slaveMarkText(mark) +
        QStringLiteral("\nFehlgeschlagene Messungen seit dem Start: %1").arg(health.failedReadings);
    if (health.parasitePower.value_or(false))
        description += QStringLiteral("\nVersorgung: parasitär (über die Datenleitung)");
    return description;
}

} // namespace quentaris
