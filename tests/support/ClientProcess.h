#pragma once

#include <QProcess>
#include <QStringList>
#include <memory>

namespace quentaris::testing {

// A client of a server, in a process of its own as users' clients are, running in the background
// until it ends by itself.
struct ClientProcess {
    QString name;
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();

    ClientProcess(QString title, const QString& program, const QStringList& arguments)
        : name(std::move(title)) {
        process->start(program, arguments);
    }
    ClientProcess(ClientProcess&&) = default;
    ClientProcess& operator=(ClientProcess&&) = default;
    // One left running by a failed check is ended here: a QProcess destroyed while its process
    // runs warns, and a test under QT_FATAL_WARNINGS would abort.
    ~ClientProcess() {
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
    // Its exit code (-1 when it crashed or hung), stdout and stderr.
    int finish(int patienceMs, QByteArray& output) {
        if (!process->waitForFinished(patienceMs)) {
            process->kill();
            process->waitForFinished();
            output = process->readAll();
            return -1;
        }
        output = process->readAllStandardOutput() + process->readAllStandardError();
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }
};

// A shell loop of ow-shell's owread on one path of the owserver at `address` until `seconds` are
// up, one value a line; it fails at the first read that fails.
inline ClientProcess owreadLoop(const QString& address, const QString& path, int seconds) {
    const QString script =
        QStringLiteral("end=$(($(date +%s) + %1)); while [ $(date +%s) -lt $end ]; do "
                       "owread -s %2 %3 || exit 1; echo; done")
            .arg(seconds)
            .arg(address, path);
    return ClientProcess(QStringLiteral("owread ") + path, QStringLiteral("sh"), {"-c", script});
}

} // namespace quentaris::testing
