#pragma once

#include "CliProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

namespace quentaris::testing {

// `quentaris-cli serve` (or `watch --owserver`) running in the background on a port the system
// chose; address() tells it once the program said where it listens. Ended by SIGTERM when this
// goes away.
class ServeProcess {
public:
    explicit ServeProcess(const QStringList& arguments, int patienceMs = 30000) {
        process_.start(cliExecutable(), arguments);
        const QDeadlineTimer deadline(patienceMs);
        while (!process_.canReadLine() && !deadline.hasExpired() &&
               process_.state() != QProcess::NotRunning)
            process_.waitForReadyRead(100);
        if (process_.canReadLine())
            firstLine_ = process_.readLine().trimmed();
        // "127.0.0.1:43211  false": the address, then whether it takes writes.
        address_ = firstLine_.split(' ').value(0);
    }
    ~ServeProcess() { terminate(); }
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    // "127.0.0.1:PORT"; empty when the program never said.
    QString address() const { return QString::fromLatin1(address_); }
    quint16 port() const { return address_.mid(address_.lastIndexOf(':') + 1).toUShort(); }
    QByteArray firstLine() const { return firstLine_; }
    bool running() const { return process_.state() == QProcess::Running; }
    // SIGTERM and the exit code; -1 when it did not end normally in time.
    int terminate(int patienceMs = 30000) {
        if (process_.state() == QProcess::NotRunning)
            return exitCode();
        process_.terminate();
        if (!process_.waitForFinished(patienceMs)) {
            process_.kill();
            process_.waitForFinished();
            return -1;
        }
        return exitCode();
    }
    QByteArray errors() { return err_ += process_.readAllStandardError(); }

private:
    int exitCode() const {
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    QProcess process_;
    QByteArray firstLine_;
    QByteArray address_;
    QByteArray err_;
};

} // namespace quentaris::testing
