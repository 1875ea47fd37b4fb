#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace quentaris::cli {

// SIGINT and SIGTERM as a Qt signal delivered by the event loop: the handler only writes a byte
// to a pipe, which a socket notifier watches, so that the ending runs where it is safe.
class EndSignals : public QObject {
    Q_OBJECT
public:
    EndSignals();
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // False when the pipe or the handlers could not be set up.
    bool install();

Q_SIGNALS:
    void arrived();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace quentaris::cli
