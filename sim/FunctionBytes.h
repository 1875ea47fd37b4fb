#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace quentaris::sim {

// A slave's function layer on the wire, one slot at a time and least significant bit first: the
// master's written slots assembled into bytes, and the bytes the slave queues sent out in its read
// slots. Past the queue the slave drives its fill byte: 1s (it lets go of the line), or one
// answer again and again until the reset.
class FunctionBytes {
public:
    // A new function layer: nothing half taken, nothing queued.
    void clear() { *this = FunctionBytes(); }

    // A slot the master wrote ended with `level`: the byte, once its eighth bit is in.
    std::optional<quint8> take(bool level);

    // What goes out from the next byte on, in place of what was queued, then 1s.
    void send(QByteArrayView bytes);
    void send(quint8 byte) { send(QByteArrayView(&byte, 1)); }
    // `byte` from the next byte on, again and again.
    void sendRepeating(quint8 byte);
    // More behind what is queued.
    void append(QByteArrayView bytes) { queued_ += bytes; }
    void append(quint8 byte) { queued_ += static_cast<char>(byte); }

    // A byte's first slot is about to begin with nothing queued for it: the moment for a slave
    // that samples what it sends to queue that byte.
    bool due() const { return bit_ == 0 && sent_ >= queued_.size(); }
    // The level this slave drives in the coming slot.
    bool level() const;
    // A slot the slave sent in ended: true when it was the last of its byte.
    bool slotRead();
    // The bytes gone out since the last send().
    int bytesSent() const { return sent_; }

private:
    QByteArray queued_;
    quint8 fill_ = 0xFF;
    int sent_ = 0;
    int bit_ = 0;
    quint8 taking_ = 0;
};

} // namespace quentaris::sim
