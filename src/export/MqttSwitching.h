#pragma once

#include "export/MqttCommands.h"

#include <QObject>

namespace quentaris {

class MqttPublisher;
struct Station;

// Carries out the switch commands a writable publisher receives, each as an operation of the
// station's gate in its turn (never inside a measuring cycle; one that comes while the bus is busy
// waits, and none is dropped). The device's AAh and the state read back decide; that state is
// published at once. When the output did not take the command, or no state could be read, one
// line through news() says why, and the state the device holds (else the slave's newest) is
// published, so that Home Assistant's switch shows the output as it is.
class MqttSwitching : public QObject {
    Q_OBJECT
public:
    MqttSwitching(Station& station, MqttPublisher& publisher, QObject* parent = nullptr);

Q_SIGNALS:
    void news(const QString& text);

private:
    void carryOut(const mqtt::SwitchCommand& command);

    Station& station_;
    MqttPublisher& publisher_;
};

} // namespace quentaris
