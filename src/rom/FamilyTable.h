#pragma once

#include <QString>

namespace quentaris {

// The description of the family code in a ROM id text (characters 15-16, compared exactly and
// case-sensitively), or "??????" for a code the table does not know.
QString FAMILY_TEXT(const QString& romId);

// The family's bare name for machine output: the part's name where the description adds the
// list's padding and colour word ("DS18B20" for "DS18B20  <grün>"), else the description;
// "??????" for a code the table does not know.
QString familyName(const QString& romId);

} // namespace quentaris
