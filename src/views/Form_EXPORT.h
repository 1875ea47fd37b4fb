#pragma once

#include "history/PlotSpan.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class Form_EXPORT;
}

namespace quentaris {

class MessageSink;

// "Verlauf exportieren": from and to, OK and Abbrechen. OK with a start after the end tells the
// user and stays.
class Form_EXPORT final : public QDialog {
    Q_OBJECT
public:
    Form_EXPORT(const QDateTime& from, const QDateTime& to, MessageSink& messages,
                QWidget* parent = nullptr);
    ~Form_EXPORT() override;

    // The readings the fields stand for; none while the start lies after the end.
    std::optional<TimeSpan> span() const;

    void accept() override;

private:
    std::unique_ptr<Ui::Form_EXPORT> ui_;
    MessageSink& messages_;
};

// The whole "Verlauf exportieren...": reads the log's span (telling the user when there is no
// log or an empty one), asks for the times, then for the file (in `folder` at first), writes it
// and says how that went.
void exportHistoryAsked(QWidget* parent, const QString& logPath, const QString& folder,
                        const std::function<QString(const QString& romId)>& commentOf,
                        MessageSink& messages);

} // namespace quentaris
