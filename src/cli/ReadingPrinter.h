#pragma once

#include "cli/RecordWriter.h"
#include "history/Reading.h"

#include <QList>

namespace quentaris::cli {

class CliStation;

// Prints readings as records: time (ISO 8601 with the local offset), ROM id, degrees Celsius
// (empty or null when none), verdict word and the slave's comment.
class ReadingPrinter {
public:
    ReadingPrinter(OutputFormat format, const CliStation& cli);

    void print(const QList<Reading>& readings);

private:
    RecordWriter out_;
    const CliStation& cli_;
};

// Whether a reading can be trusted: its scratchpad passed its check and was converted.
bool trustworthy(const Reading& reading);

} // namespace quentaris::cli
