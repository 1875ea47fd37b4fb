#pragma once

#include "sim/SerialDevice.h"

namespace quentaris::sim {

// A device between the serial line and another device, for one that changes what passes or
// times it: everything it does not override goes to the inner device.
class ForwardingDevice : public SerialDevice {
public:
    explicit ForwardingDevice(SerialDevice& inner) : inner_(inner) {}

    OneWireBus& bus() override { return inner_.bus(); }
    qint32 baudRate() const override { return inner_.baudRate(); }
    QByteArray receive(const QByteArray& bytes) override { return inner_.receive(bytes); }
    void setFault(DeviceFault fault, bool on) override { inner_.setFault(fault, on); }
    void masterReset() override { inner_.masterReset(); }
    int transactions() const override { return inner_.transactions(); }
    std::unique_ptr<LinePacing> pacing() override { return inner_.pacing(); }

private:
    SerialDevice& inner_;
};

} // namespace quentaris::sim
