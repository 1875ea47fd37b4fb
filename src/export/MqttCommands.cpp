#include "export/MqttCommands.h"

#include "export/MqttMessages.h"
#include "history/SwitchValues.h"

namespace quentaris::mqtt {

namespace {

// So much of a topic or payload is quoted; neither may flood the operator's log.
constexpr qsizetype kQuoted = 40;

QString quoted(const QByteArray& text, qsizetype size) {
    QString shown;
    for (const char c : text.left(kQuoted))
        shown += c >= 0x20 && c < 0x7F ? QChar::fromLatin1(c) : QChar(u'?');
    if (size > kQuoted)
        shown += QStringLiteral("... (%1 bytes)").arg(size);
    return u'"' + shown + u'"';
}

} // namespace

std::variant<SwitchCommand, QString> switchCommandOf(const QString& busName,
                                                     const ReceivedMessage& message,
                                                     const QSet<QString>& watched) {
    const QByteArray topic = message.topic.toUtf8();
    const auto refused = [&](const QString& why) {
        return QStringLiteral("MQTT: ignored %1 on %2: %3")
            .arg(quoted(message.payload, message.size), quoted(topic, topic.size()), why);
    };
    // quentaris/<bus>/<ROM id>/<quantity>/set
    const QStringList levels = message.topic.split(u'/');
    if (levels.size() != 5)
        return refused(QStringLiteral("no command topic of this bus"));
    const QString& romId = levels[2];
    const QString& quantity = levels[3];
    const qsizetype channel = switchOutputQuantities(romId).indexOf(quantity);
    if (!watched.contains(romId) || channel < 0 ||
        message.topic != commandTopic(busName, romId, quantity))
        return refused(QStringLiteral("no output of a slave watched here"));
    if (message.retained)
        return refused(QStringLiteral("a retained command is an old one; only a command sent "
                                      "now switches"));
    const bool on = message.size == kCommandOn.size() && message.payload == kCommandOn;
    if (!on && !(message.size == kCommandOff.size() && message.payload == kCommandOff))
        return refused(QStringLiteral("a command is ON or OFF"));
    return SwitchCommand{romId, quantity, int(channel), on};
}

} // namespace quentaris::mqtt
