#include "views/Form_MESSREIHE.h"

#include "ui_Form_MESSREIHE.h"

#include <QPushButton>

namespace quentaris {

Form_MESSREIHE::Form_MESSREIHE(int intervalSeconds, int shortestSeconds, Start start,
                               QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::Form_MESSREIHE>()), start_(std::move(start)) {
    ui_->setupUi(this);
    ui_->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    ui_->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &Form_MESSREIHE::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &Form_MESSREIHE::reject);
    ui_->Spin_INTERVALL->setValue(intervalSeconds);
    ui_->Label_KUERZESTES->setText(
        QStringLiteral("Kürzestes Intervall an diesem Bus: %1 s").arg(shortestSeconds));
}

Form_MESSREIHE::~Form_MESSREIHE() = default;

void Form_MESSREIHE::accept() {
    // The first cycle runs inside the start and lets events in: a second OK must not start again.
    ui_->buttonBox->setEnabled(false);
    const bool started = start_(ui_->Spin_INTERVALL->value());
    ui_->buttonBox->setEnabled(true);
    if (started)
        QDialog::accept();
}

} // namespace quentaris
