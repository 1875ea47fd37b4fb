#pragma once

#include "link/MessageSink.h"

namespace quentaris::cli {

// Messages of the shared procedures, one line each on stderr, prefixed with the program's name.
class StderrMessages final : public MessageSink {
public:
    void showMessage(const QString& text) override;
};

// A diagnostic of the cli itself, in the same form.
void tellError(const QString& text);

} // namespace quentaris::cli
