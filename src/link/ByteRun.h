#pragma once

#include "link/BusCommands.h"
#include "link/LinkAnswer.h"

#include <QByteArray>
#include <QList>

namespace quentaris {

// One operation of a run of bytes on the bus: a W with its byte, or an R.
struct ByteOperation {
    quint8 command = bus::kReadByte;
    quint8 parameter = 0;

    static ByteOperation write(quint8 byte) { return {bus::kWriteByte, byte}; }
    static ByteOperation read() { return {bus::kReadByte, 0}; }
    bool isWrite() const { return command == bus::kWriteByte; }
    bool isByte() const { return command == bus::kWriteByte || command == bus::kReadByte; }
};

// Byte operations that follow each other on the bus with nothing in between: MATCH ROM and its
// code, READ SCRATCHPAD and its nine bytes.
using ByteRun = QList<ByteOperation>;

// The answers to a run, one byte per operation in its order (a W's echo, an R's byte), or why
// there are none.
using LinkBytes = LinkOutcome<QByteArray>;

} // namespace quentaris
