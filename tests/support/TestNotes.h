#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace quentaris::testing {

// A line that the test runs print after CTest's own output, also when the test passes: CTest
// shows a passing test's output nowhere. Written to <test name>.txt in the folder that
// QUENTARIS_TEST_NOTES names (set by the build for every test); only logged when run by hand.
inline void writeTestNote(const QString& test, const QString& line) {
    qInfo("%s: %s", qPrintable(test), qPrintable(line));
    const QString folder = qEnvironmentVariable("QUENTARIS_TEST_NOTES");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    QFile note(QDir(folder).filePath(test + QStringLiteral(".txt")));
    if (note.open(QIODevice::WriteOnly | QIODevice::Text))
        note.write((test + QStringLiteral(": ") + line + QLatin1Char('\n')).toUtf8());
}

} // namespace quentaris::testing
