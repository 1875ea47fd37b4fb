#pragma once

#include "registry/SlaveHealth.h"

#include <QString>
#include <optional>

namespace quentaris {

// One sensor's reading in a measuring series, as the log keeps it.
struct Reading {
    qint64 timeMs = 0;             // the cycle's conversion, UTC milliseconds since the epoch
    QString romId;                 // the ROM id text of its row
    std::optional<double> celsius; // none when no scratchpad passed its check
    QString scratchpad;            // the scratchpad text as read (the unread text when none came)
    ReadingOutcome verdict = ReadingOutcome::NoAnswer;

    bool operator==(const Reading&) const = default;
};

// The verdict's word in the log's export, the command line and MQTT: "checked", "damaged",
// "power-on", "no answer", "implausible".
QString verdictWord(ReadingOutcome verdict);

} // namespace quentaris
