#pragma once

#include "owserver/Protocol.h"

#include <QHostAddress>
#include <QString>
#include <optional>

namespace quentaris::owserver {

// Where the server listens: 127.0.0.1:4304 unless another address is given.
struct ListenAddress {
    QHostAddress host{QHostAddress::LocalHost};
    quint16 port = kDefaultPort;

    // "127.0.0.1:4304", "[::1]:4304".
    QString text() const;
    bool operator==(const ListenAddress&) const = default;
};

// "[ADDR:]PORT": a port alone listens on 127.0.0.1; ADDR is an IPv4 address, an IPv6 address in
// brackets, or "*" for every address; port 0 lets the system choose. Nullopt, with `error` set,
// for anything else.
std::optional<ListenAddress> parseListenAddress(const QString& text, QString& error);

} // namespace quentaris::owserver
