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

// The verdict's word in the log's export and the command line: "checked", "damaged",
// "power-on", "no answer".
QString verdictWord(ReadingOutcome verdict);

} // namespace quentaris
