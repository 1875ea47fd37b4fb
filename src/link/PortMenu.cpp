#include "link/PortMenu.h"

#include "link/BusCheck.h"
#include "link/CommandLink.h"
#include "link/MessageSink.h"
#include "link/OperationGate.h"
#include "link/PortCaption.h"
#include "link/SerialPort.h"

#include <QCoreApplication>

namespace quentaris {

namespace {

bool hasEntry(int port) {
    return port >= 1 && port <= PortMenu::kEntryCount;
}

// Each step may fail (a number the port rejects, a device that does not open); the next one
// runs regardless.
bool reopenOn(CommandLink& link, int number) {
    link.closePort();
    link.setPortNumber(number);
    return link.openPort();
}

} // namespace

PortMenu::PortMenu(CommandLink& link, OperationGate& gate, MessageSink& messages, QObject* parent)
    : QObject(parent), link_(link), gate_(gate), messages_(messages) {
    connect(&gate_, &OperationGate::busyChanged, this, &PortMenu::changed);
}

bool PortMenu::menuEnabled() const {
    return !gate_.busy();
}

void PortMenu::MENUE_COM_Click(int index) {
    if (index < 0 || index >= kEntryCount)
        return;
    gate_.run([&] {
        Entries marked = entries_;
        for (Entry& entry : marked)
            entry.checked = false;
        marked[index].checked = true;
        setEntries(marked);
        reopenOn(link_, index + 1);
    });
}

void PortMenu::MENUE_COMPORT_SUCHE_Click() {
    gate_.run([&] {
        // Let the view grey the menu before the loops, which run without events.
        QCoreApplication::processEvents();
        // Asked to end meanwhile: no port is switched, as in the interface search.
        if (link_.ending())
            return;
        Entries found = entries_;
        for (Entry& entry : found)
            entry.checked = false;
        for (int number = 1; number <= kLastSearchedPort; ++number) {
            const bool opens = reopenOn(link_, number);
            if (hasEntry(number))
                found[number - 1].enabled = opens;
            link_.closePort();
        }
        for (int number = 1; number <= kLastSearchedPort; ++number) {
            if (reopenOn(link_, number)) {
                if (hasEntry(number))
                    found[number - 1].checked = true;
                break;
            }
        }
        setEntries(found);
    });
}

void PortMenu::MENUE_SUCHE_INTERFACE_Click() {
    gate_.run([&] {
        QCoreApplication::processEvents();
        // A program on its way out switches no further port: opening one turns its DTR and RTS
        // on for whatever device sits there.
        for (int number = 1; number <= kLastSearchedPort && !link_.ending(); ++number) {
            // A port that does not open costs no time; a failed transaction counts as silence.
            if (!reopenOn(link_, number))
                continue;
            if (const std::optional<InterfaceKind> kind = findInterface(link_)) {
                const QString port = QStringLiteral("COM ") + QString::number(number);
                messages_.showMessage(*kind == InterfaceKind::BusInterface
                                          ? port
                                          : port + QStringLiteral(" (DS2480B)"));
                return;
            }
        }
    });
}

void PortMenu::MENUE_OPEN_Click() {
    gate_.run([&] {
        if (!link_.openPort())
            messages_.showMessage(portOpenFailedMessage(link_.port()));
    });
}

void PortMenu::MENUE_CLOSE_Click() {
    gate_.run([&] { link_.closePort(); });
}

QString PortMenu::Timer_ANZEIGE_Timer(qint64 slaveCount) {
    const SerialPort& port = link_.port();
    if (port.dtrEnabled() != dtrChecked_ || port.rtsEnabled() != rtsChecked_) {
        dtrChecked_ = port.dtrEnabled();
        rtsChecked_ = port.rtsEnabled();
        Q_EMIT changed();
    }
    return statusCaption(port, slaveCount);
}

void PortMenu::setEntries(const Entries& entries) {
    if (entries == entries_)
        return;
    entries_ = entries;
    Q_EMIT changed();
}

} // namespace quentaris
