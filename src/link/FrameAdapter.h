#pragma once

#include "link/BusAdapter.h"

namespace quentaris {

// The bus interface itself: each operation travels as the frame "*", letter, parameter at 4800
// baud and is answered by one byte. A run of bytes is one frame each; it has no search of its
// own.
class FrameAdapter final : public BusAdapter {
public:
    InterfaceKind kind() const override { return InterfaceKind::BusInterface; }
    qint32 baudRate() const override { return 4800; }
    void portOpened() override {}
    LinkAnswer carryOut(PortExchange& line, quint8 command, quint8 parameter) override;
    LinkBytes carryOutBytes(PortExchange& line, const ByteRun& run) override;
    LinkSearchPass searchPass(PortExchange&, quint8, const SearchDirections&) override {
        return LinkSearchPass::failed(LinkError::Unsupported);
    }
};

} // namespace quentaris
