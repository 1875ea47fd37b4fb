#pragma once

#include "link/MessageSink.h"

#include <QStringList>
#include <functional>

namespace quentaris::testing {

// Records message texts instead of showing boxes.
class RecordingMessages final : public MessageSink {
public:
    void showMessage(const QString& text) override {
        texts.append(text);
        if (whileShown)
            whileShown();
    }
    QStringList texts;
    // Runs as long as the box would stay open: a modal box runs an event loop until OK.
    std::function<void()> whileShown;
};

} // namespace quentaris::testing
