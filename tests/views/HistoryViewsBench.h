#pragma once

#include "HistoryLogFile.h"
#include "MainWindowBench.h"
#include "history/MeasuringCycle.h"
#include "history/MeasuringSeries.h"
#include "history/SeriesSettings.h"
#include "registry/CommentFiles.h"
#include "sim/SlaveList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <functional>

namespace quentaris::testing {

// Six sensors and a ROM-only slave: enough bus time that the shortest interval is more than a
// second.
inline const QString kSixSensors = QStringLiteral("28@21.5,28@-10.125,28@25,10@25,22@0.5,28@19,01");

// Once a modal window of type T is shown, runs `act` on it, inside its event loop. Call it before
// the step that opens the window; the watch ends with `context` when no such window came.
template <typename T> void whenShown(QObject* context, std::function<void(T*)> act) {
    auto* poll = new QTimer(context);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(window);
        }
    });
    poll->start();
}

// The button of `window` with this caption, as a person finds it.
inline QAbstractButton* buttonCaptioned(QWidget* window, const QString& caption) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->text().remove(u'&') == caption)
            return button;
    }
    return nullptr;
}

inline void clickCaptioned(QWidget* window, const QString& caption) {
    QAbstractButton* button = buttonCaptioned(window, caption);
    if (!button)
        qFatal("no button %s", qPrintable(caption));
    button->click();
}

// The main window over a bus of sensors that a search has listed; its log lies in the program
// folder.
struct HistoryViewsBench : MainWindowBench {
    QString logPath() const { return historyLogPath(folder.path()); }

    // Adds the slaves to the bus and lists them with SEARCH; false when the list stays empty.
    bool listSlaves(const QString& slaves = kSixSensors) {
        if (!sim::addSlaves(sim.bus(), slaves).isEmpty())
            return false;
        click("Command_SEARCH");
        return !lines().isEmpty();
    }
    int shortestInterval() { return shortestIntervalSeconds(sim.table()); }
    bool saveComment(const QString& romId, const QString& comment) const {
        return CommentFiles(folder.path()).save(romId, comment);
    }
};

} // namespace quentaris::testing
