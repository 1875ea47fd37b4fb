#include "views/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace quentaris {

void MessageBoxes::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QUENTARIS"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace quentaris
