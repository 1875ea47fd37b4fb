#pragma once

#include "ListTexts.h"
#include "SimStation.h"
#include "views/Form_HAUPT.h"
#include "views/Form_SEARCH.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace quentaris::testing {

// The main window on the simulated bus interface and virtual time, in a temporary program folder
// with its SLAVES folder. Controls are found by their names, as a user finds them by caption.
struct MainWindowBench {
    QTemporaryDir folder;
    SimStation sim;
    Form_HAUPT view{sim.station, folder.path()};

    MainWindowBench() { QDir(folder.path()).mkdir(QStringLiteral("SLAVES")); }

    template <typename T = QWidget> T* control(const char* name) {
        return view.findChild<T*>(QLatin1String(name));
    }
    template <typename T = QWidget> T* searchControl(const char* name) {
        return view.searchView().findChild<T*>(QLatin1String(name));
    }
    void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }
    void trigger(const char* name) { control<QAction>(name)->trigger(); }

    QStringList lines() { return listTexts(control<QListWidget>("List1")); }
    QStringList found() { return listTexts(searchControl<QListWidget>("List1")); }
    QString commentFile(const QString& romId) const {
        return folder.filePath(QStringLiteral("SLAVES/%1.txt").arg(romId));
    }
};

} // namespace quentaris::testing
