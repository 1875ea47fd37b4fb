#pragma once

#include "link/MessageSink.h"

#include <QStringList>

namespace quentaris::testing {

// Records message texts instead of showing boxes.
class RecordingMessages final : public MessageSink {
public:
    void showMessage(const QString& text) override { texts.append(text); }
    QStringList texts;
};

} // namespace quentaris::testing
