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

LinkBytes FrameAdapter::carryOutBytes(PortExchange& line, const ByteRun& run) {
    QByteArray answers;
    for (const ByteOperation& operation : run) {
        // As for single operations, none starts once the program is to end.
        if (line.ending())
            return LinkBytes::failed(LinkError::Ending);
        const LinkAnswer answer = carryOut(line, operation.command, operation.parameter);
        if (!answer.ok())
            return LinkBytes::failed(answer.error());
        answers += static_cast<char>(answer.byte());
    }
    return LinkBytes::answered(answers);
}

} // namespace quentaris
