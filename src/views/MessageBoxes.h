#pragma once

#include "link/MessageSink.h"

namespace quentaris {

// Messages as modal boxes: title "QUENTARIS", the text, an OK button, no icon.
class MessageBoxes final : public MessageSink {
public:
    void showMessage(const QString& text) override;
};

} // namespace quentaris
