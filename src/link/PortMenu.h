#pragma once

#include <QObject>
#include <QString>
#include <array>

namespace quentaris {

class CommandLink;
class MessageSink;
class OperationGate;

// The "COM" menu: choosing, searching, opening and closing the port, and the menu state the
// main view mirrors (entry i stands for port i + 1; there is no entry for port 16, though both
// searches try it). A check mark records the last port chosen or found, not the port in use:
// Open, Close, the interface search and start-up leave the marks alone; the caption shows the
// port in use.
class PortMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kEntryCount = 15;
    static constexpr int kLastSearchedPort = 16;

    struct Entry {
        bool checked = false;
        bool enabled = true;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    using Entries = std::array<Entry, kEntryCount>;

    PortMenu(CommandLink& link, OperationGate& gate, MessageSink& messages,
             QObject* parent = nullptr);

    const Entries& entries() const { return entries_; }
    // The "COM" menu itself: disabled while any bus operation runs, the searches included,
    // since every entry would switch the port under it.
    bool menuEnabled() const;
    bool dtrChecked() const { return dtrChecked_; }
    bool rtsChecked() const { return rtsChecked_; }

    // Closes the port, takes number index + 1, marks that entry alone and opens the port; the
    // mark stays when the port cannot be opened. No message.
    void MENUE_COM_Click(int index);
    // Enables the entries of the ports 1-15 that open and disables the others, then leaves the
    // first port that opens open and marked (port 16 open, nothing marked, when it is the only
    // one; closed on number 16 when none opens). Sends nothing, shows nothing; switches no port
    // once the program is ending.
    void MENUE_COMPORT_SUCHE_Click();
    // Asks ports 1-16 in turn for the echo; the first that answers stays open and is told as
    // "COM n". A port that opens but stays silent costs the one-second time-out. Marks and
    // enabled states stay as they are. Stops before the next port once the program is ending.
    void MENUE_SUCHE_INTERFACE_Click();
    // Opens a closed port; "COM PORT kann nicht geöffnet werden" when it cannot.
    void MENUE_OPEN_Click();
    void MENUE_CLOSE_Click();

    // One tick of the caption timer: takes over the port's DTR and RTS flags as marks and gives
    // the main view's caption.
    QString Timer_ANZEIGE_Timer(qint64 slaveCount);

Q_SIGNALS:
    // Any mark or enabled state changed.
    void changed();

private:
    void setEntries(const Entries& entries);

    CommandLink& link_;
    OperationGate& gate_;
    MessageSink& messages_;
    Entries entries_;
    bool dtrChecked_ = false;
    bool rtsChecked_ = false;
};

} // namespace quentaris
