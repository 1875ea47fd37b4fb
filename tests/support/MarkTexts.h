#pragma once

#include "registry/SlaveHealth.h"

#include <QMap>
#include <QString>

namespace quentaris::testing {

// The words each mark of a slave's line shows in its tooltip and to assistive tools, written out
// as the user reads them, so that tests compare the program's texts with these and not with the
// code that makes them.
inline QString markWords(SlaveMark mark) {
    static const QMap<SlaveMark, QString> words = {
        {SlaveMark::Checked, QStringLiteral("geprüft: ROM-ID richtig, letzte Messung ohne Befund")},
        {SlaveMark::IdDamaged, QStringLiteral("ROM-ID beschädigt: CRC falsch")},
        {SlaveMark::ScratchpadDamaged,
         QStringLiteral("Scratchpad beschädigt: CRC auch beim zweiten Lesen falsch")},
        {SlaveMark::PowerOnValue,
         QStringLiteral("Einschaltwert: seit dem Einschalten nicht gemessen")},
        {SlaveMark::NoAnswer, QStringLiteral("keine Antwort bei der letzten Messung")},
        {SlaveMark::SettingNotTaken,
         QStringLiteral("Einstellung nicht übernommen: Zurückgelesenes weicht ab (Nachbau?)")},
    };
    return words.value(mark);
}

} // namespace quentaris::testing
