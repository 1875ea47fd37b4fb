#pragma once

#include <QString>

namespace quentaris {

// A text cell of a CSV file (RFC 4180): in quotes, its quotes doubled, when it holds a comma, a
// quote or a line end. A text that a spreadsheet would run as a formula (one starting with =, +,
// -, @, a tab or a carriage return) gets a leading ' so that it stays text. Number cells are
// written as they are and never pass through here: -0.5 stays a number.
QString csvTextCell(const QString& text);

} // namespace quentaris
