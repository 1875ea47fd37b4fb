#include "link/PortExchange.h"

#include "link/CommandLink.h"
#include "link/SerialPort.h"

namespace quentaris {

PortExchange::PortExchange(SerialPort& port, Clock& clock, const bool& ending)
    : port_(port), clock_(clock), ending_(ending) {}

std::optional<LinkError> PortExchange::drain() {
    surplus_.clear();
    while (port_.bytesWaiting() > 0) {
        // A read that takes nothing would keep the drain going forever.
        const std::optional<QByteArray> drained = port_.read();
        if (!drained || drained->isEmpty())
            return LinkError::ReadFailed;
    }
    return std::nullopt;
}

std::optional<LinkError> PortExchange::send(const QByteArray& bytes) {
    if (!port_.write(bytes) || !port_.flush())
        return LinkError::WriteFailed;
    return std::nullopt;
}

PortExchange::Received PortExchange::receive(qsizetype count) {
    const Clock::Duration deadline = clock_.now() + CommandLink::kTimeout;
    QByteArray bytes = std::exchange(surplus_, {});
    while (bytes.size() < count) {
        while (port_.bytesWaiting() == 0) {
            // An end asked for before this wait need not wait for the answer either.
            if (!ending_)
                clock_.waitUntil(deadline);
            if (ending_)
                return {{}, LinkError::Ending};
            // The device went away while we waited: no answer can come.
            if (!port_.isOpen())
                return {{}, LinkError::ReadFailed};
            // An answer that came exactly at the deadline still counts.
            if (clock_.now() >= deadline && port_.bytesWaiting() == 0)
                return {{}, LinkError::TimedOut};
        }
        const std::optional<QByteArray> received = port_.read();
        if (!received || received->isEmpty())
            return {{}, LinkError::ReadFailed};
        bytes += *received;
    }
    surplus_ = bytes.mid(count);
    bytes.truncate(count);
    return {bytes, std::nullopt};
}

void PortExchange::wait(Clock::Duration duration) {
    const Clock::Duration deadline = clock_.now() + duration;
    do {
        clock_.waitUntil(ending_ ? clock_.now() : deadline);
    } while (!ending_ && clock_.now() < deadline);
}

} // namespace quentaris
