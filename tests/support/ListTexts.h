#pragma once

#include <QListWidget>
#include <QStringList>

namespace quentaris::testing {

// The lines of a list box, top to bottom, as a user reads them. For window tests only.
inline QStringList listTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

} // namespace quentaris::testing
