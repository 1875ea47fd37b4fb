#include "sim/FunctionBytes.h"

namespace quentaris::sim {

std::optional<quint8> FunctionBytes::take(bool level) {
    if (level)
        taking_ |= static_cast<quint8>(1u << bit_);
    if (++bit_ < 8)
        return std::nullopt;
    const quint8 byte = taking_;
    bit_ = 0;
    taking_ = 0;
    return byte;
}

void FunctionBytes::send(QByteArrayView bytes) {
    queued_ = bytes.toByteArray();
    fill_ = 0xFF;
    sent_ = 0;
}

void FunctionBytes::sendRepeating(quint8 byte) {
    queued_.clear();
    fill_ = byte;
    sent_ = 0;
}

bool FunctionBytes::level() const {
    const quint8 byte = sent_ < queued_.size() ? static_cast<quint8>(queued_[sent_]) : fill_;
    return ((byte >> bit_) & 1) != 0;
}

bool FunctionBytes::slotRead() {
    if (++bit_ < 8)
        return false;
    bit_ = 0;
    ++sent_;
    return true;
}

} // namespace quentaris::sim
