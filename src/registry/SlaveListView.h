#pragma once

#include "registry/SlaveListRenderer.h"

namespace quentaris {

// The main view's slave list as the measuring loops see it: renders the table and selects the
// line of a row (which loads that row's comment into the edit box).
class SlaveListView : public SlaveListRenderer {
public:
    // Selects the list line that shows `row`; nothing when no line shows it.
    virtual void selectRow(int row) = 0;
};

} // namespace quentaris
