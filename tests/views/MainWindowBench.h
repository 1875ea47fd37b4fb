#pragma once

#include "ListTexts.h"
#include "ProgramFolder.h"
#include "SimStation.h"
#include "sim/RomCode.h"
#include "views/Form_HAND.h"
#include "views/Form_HAUPT.h"
#include "views/Form_SEARCH.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace quentaris::testing {

// The ROM id text of a simulated slave.
inline QString romIdOf(quint8 family, quint64 serial) {
    return sim::romIdText(sim::romCode(family, serial));
}

// The main window on the simulated bus interface and virtual time, in a temporary program folder
// with its SLAVES folder; each test checks valid() first. Controls are found by their names, as
// a user finds them by caption.
struct MainWindowBench {
    ProgramFolder folder;
    const bool slavesFolderMade = folder.makeSlavesFolder();
    SimStation sim;
    Form_HAUPT view{sim.station, folder.path()};

    bool valid() const { return slavesFolderMade; }

    template <typename T = QWidget> T* control(const char* name) {
        return view.findChild<T*>(QLatin1String(name));
    }
    template <typename T = QWidget> T* searchControl(const char* name) {
        return view.searchView().findChild<T*>(QLatin1String(name));
    }
    void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }
    void trigger(const char* name) { control<QAction>(name)->trigger(); }

    // The manual consoles "Hand" opened: windows of their own, not children of the main window.
    static QList<Form_HAND*> consoles() {
        QList<Form_HAND*> found;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* console = qobject_cast<Form_HAND*>(window))
                found.append(console);
        }
        return found;
    }

    QStringList lines() { return listTexts(control<QListWidget>("List1")); }
    QStringList found() { return listTexts(searchControl<QListWidget>("List1")); }
    QString commentFile(const QString& romId) const { return folder.commentPath(romId); }
};

} // namespace quentaris::testing
