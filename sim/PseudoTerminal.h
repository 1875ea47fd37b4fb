#pragma once

#include <QString>
#include <optional>
#include <termios.h>

namespace quentaris::sim {

// A pseudo-terminal whose slave side we hold open in raw mode, so that the master never sees a
// hang-up while no client has the slave open.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal() { close(); }

    // Opens the master with O_RDWR | O_NOCTTY | `masterFlags` and the slave in raw mode, at
    // `speed` when given. Empty on success, else what failed; a failure leaves nothing open.
    QString open(int masterFlags, std::optional<speed_t> speed = std::nullopt);
    // Links `path` to the slave, replacing a link left there but never a real file. The link
    // goes away on close(). Empty on success, else what failed.
    QString linkAt(const QString& path);
    // Removes the link and closes both sides, as when the device is unplugged.
    void close();

    int masterFd() const { return master_; }
    int slaveFd() const { return slave_; }
    QString slavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
    QString linkPath_;
};

} // namespace quentaris::sim
