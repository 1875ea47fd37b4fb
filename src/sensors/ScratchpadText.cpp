#include "sensors/ScratchpadText.h"

#include "hex/HexText.h"

namespace quentaris {

std::optional<quint8> scratchpadByte(const QString& scratchpad, int index) {
    const QString piece = scratchpad.mid(16 - 2 * index, 2);
    if (piece.size() != 2)
        return std::nullopt;
    return HEX_TO_BYTE(piece);
}

} // namespace quentaris
