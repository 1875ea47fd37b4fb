#pragma once

#include <QString>

namespace quentaris {

// Modal messages to the user: the call returns once the user has closed the message.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(const QString& text) = 0;
};

} // namespace quentaris
