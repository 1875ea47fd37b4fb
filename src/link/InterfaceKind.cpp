#include "link/InterfaceKind.h"

namespace quentaris {

QString interfaceKindName(InterfaceKind kind) {
    switch (kind) {
    case InterfaceKind::BusInterface:
        return QStringLiteral("quentaris");
    case InterfaceKind::Ds2480b:
        return QStringLiteral("ds2480b");
    }
    Q_UNREACHABLE();
}

std::optional<InterfaceKind> interfaceKindOfName(const QString& name) {
    for (const InterfaceKind kind : {InterfaceKind::BusInterface, InterfaceKind::Ds2480b}) {
        if (name.compare(interfaceKindName(kind), Qt::CaseInsensitive) == 0)
            return kind;
    }
    return std::nullopt;
}

} // namespace quentaris
