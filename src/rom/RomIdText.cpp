#include "rom/RomIdText.h"

#include "hex/HexText.h"

namespace quentaris {

QString romIdText(const RomBytes& code) {
    QString text;
    text.reserve(16);
    for (auto byte = code.rbegin(); byte != code.rend(); ++byte)
        text += BYTE_TO_HEX(*byte);
    return text;
}

QString familyPiece(const QString& romId) {
    return romId.mid(14, 2);
}

} // namespace quentaris
