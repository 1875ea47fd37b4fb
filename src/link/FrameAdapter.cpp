#include "link/FrameAdapter.h"

#include "link/BusCommands.h"
#include "link/PortExchange.h"

namespace quentaris {

LinkAnswer FrameAdapter::carryOut(PortExchange& line, quint8 command, quint8 parameter) {
    if (const std::optional<LinkError> error = line.drain())
        return LinkAnswer::failed(*error);
    QByteArray frame;
    for (const quint8 byte : {bus::kFrameStart, command, parameter})
        frame += static_cast<char>(byte);
    if (const std::optional<LinkError> error = line.send(frame))
        return LinkAnswer::failed(*error);
    const PortExchange::Received answer = line.receive(1);
    if (answer.error)
        return LinkAnswer::failed(*answer.error);
    return LinkAnswer::answered(static_cast<quint8>(answer.bytes.at(0)));
}

} // namespace quentaris
