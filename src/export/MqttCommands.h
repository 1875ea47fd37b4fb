#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <variant>

namespace quentaris::mqtt {

// A message that came on a command topic, as much of its payload as a command can be.
struct ReceivedMessage {
    QString topic;
    QByteArray payload; // its first kKeptPayload bytes
    qsizetype size = 0; // of the whole payload
    bool retained = false;
};
inline constexpr qsizetype kKeptPayload = 64;

// What Home Assistant asked of a switch's output.
struct SwitchCommand {
    QString romId;
    QString quantity; // "PIO.A", "PIO.3"
    int channel = 0;  // A is 0, B 1; a DS2408's PIO n is n
    bool on = false;

    bool operator==(const SwitchCommand&) const = default;
};

// The command a message carries: on commandTopic() of an output of one of the `watched` slaves,
// exactly "ON" or "OFF", and sent now (a retained one is an old command that the broker replays
// at every connection: it would switch on its own). Else why it carries none, a line for the
// operator that quotes the topic and the payload shortened.
std::variant<SwitchCommand, QString> switchCommandOf(const QString& busName,
                                                     const ReceivedMessage& message,
                                                     const QSet<QString>& watched);

} // namespace quentaris::mqtt
