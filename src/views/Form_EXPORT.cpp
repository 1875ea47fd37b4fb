/*
 * Asks for a span of the history log and exports it to a file. exportHistoryAsked opens the log
 * and derives default start and end times from the log's span. It then shows Form_EXPORT with
 * those times, asks for a file name and hands the chosen span to exportHistory, whose report it
 * shows. Form_EXPORT keeps itself open while its span is invalid, so an accepted dialog always has
 * a span.
 */
#include "views/Form_EXPORT.h"

#include "history/HistoryExport.h"
#include "history/HistoryLog.h"
#include "history/HistoryPlot.h"
#include "link/MessageSink.h"
#include "ui_Form_EXPORT.h"

#include <QFileDialog>
#include <QPushButton>

namespace quentaris {

Form_EXPORT::Form_EXPORT(const QDateTime& from, const QDateTime& to, MessageSink& messages,
                         QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Form_EXPORT>()), messages_(messages) {
    ui_->setupUi(this);
    ui_->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    ui_->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    // The button box is wired to the overridden accept, so OK passes through the span check below.
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &Form_EXPORT::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &Form_EXPORT::reject);
    ui_->Edit_VON->setDateTime(from);
    ui_->Edit_BIS->setDateTime(to);
}

Form_EXPORT::~Form_EXPORT() = default;

std::optional<TimeSpan> Form_EXPORT::span() const {
    return exportSpan(ui_->Edit_VON->dateTime(), ui_->Edit_BIS->dateTime());
}

// Returning without calling QDialog::accept leaves exec running with the dialog open, so exec
// returns Accepted only while span() has a value.
void Form_EXPORT::accept() {
    if (!span()) {
        messages_.showMessage(QStringLiteral("\"Von\" liegt nach \"Bis\": bitte den Zeitraum "
                                             "richtigstellen."));
        return;
    }
    QDialog::accept();
}

void exportHistoryAsked(QWidget* parent, const QString& logPath, const QString& folder,
                        const std::function<QString(const QString& romId)>& commentOf,
                        MessageSink& messages) {
    HistoryLog log(logPath);
    // openExistingLog returns an empty note when the log opened; any other text is the reason to
    // stop, shown as it is.
    if (const QString note = openExistingLog(log); !note.isEmpty()) {
        messages.showMessage(note);
        return;
    }
    const auto defaults = exportDefaults(log.timeSpan());
    if (!defaults) {
        messages.showMessage(
            QStringLiteral("Der Verlauf ist leer: es gibt noch nichts zu exportieren."));
        return;
    }
    Form_EXPORT times(defaults->first, defaults->second, messages, parent);
    if (times.exec() != QDialog::Accepted)
        return;
    const QString path = QFileDialog::getSaveFileName(
        parent, QStringLiteral("Verlauf exportieren"),
        folder + u'/' + QLatin1String(kExportFileName), QStringLiteral("CSV-Dateien (*.csv)"));
    if (path.isEmpty())
        return;
    QString told;
    // The dereference relies on accept: exec returned Accepted, so span() had a value, and nobody
    // can edit the fields after exec returns.
    exportHistory(log, *times.span(), commentOf, path, told);
    messages.showMessage(told);
}

} // namespace quentaris
