#pragma once

#include "export/MqttCommands.h"

#include <QHash>
#include <QObject>

namespace quentaris {

class MqttPublisher;
struct Station;

// Carries out the switch commands a writable publisher receives, each as an operation of the
// station's gate in its turn (never inside a measuring cycle; one that comes while the bus is busy
// waits). At most one command waits per output: a newer one for the same output replaces it, so
// that a flood of commands cannot push the measuring cycles back, and the last one wins. The
// device's AAh and the state read back decide; that state is published at once. When the output did
// not take the command, or no state could be read, one line through news() says why, and the state
// the device holds (else the slave's newest) is published, so that Home Assistant's switch shows
// the output as it is.
class MqttSwitching : public QObject {
    Q_OBJECT
public:
    MqttSwitching(Station& station, MqttPublisher& publisher, QObject* parent = nullptr);

Q_SIGNALS:
    void news(const QString& text);

private:
    void carryOut(const mqtt::SwitchCommand& command);
    void switchNow(const mqtt::SwitchCommand& command);

    Station& station_;
    MqttPublisher& publisher_;
    // The command waiting for its turn, per output (ROM id and quantity).
    QHash<QString, mqtt::SwitchCommand> waiting_;
};

} // namespace quentaris
