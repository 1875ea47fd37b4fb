#pragma once

#include "CliProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

namespace quentaris::testing {

// `quentaris-cli serve` (or `watch --owserver`) running in the background on a port the system
// chose; address() tells it once the program said where it listens: serve on stdout's first line
// ("127.0.0.1:43211  false": the address, then whether it takes writes), watch on stderr
// ("quentaris-cli: serving owserver's clients on 127.0.0.1:43211"). Ended by SIGTERM when this goes
// away.
class ServeProcess {
public:
    enum class Told { OnStdout, OnStderr };

    explicit ServeProcess(const QStringList& arguments, Told told = Told::OnStdout,
                          int patienceMs = 30000) {
        process_.start(cliExecutable(), arguments);
        process_.setReadChannel(told == Told::OnStdout ? QProcess::StandardOutput
                                                       : QProcess::StandardError);
        const QByteArray prefix =
            told == Told::OnStdout ? QByteArray() : QByteArray("serving owserver's clients on ");
        const QDeadlineTimer deadline(patienceMs);
        while (address_.isEmpty() && !deadline.hasExpired()) {
            if (!process_.canReadLine()) {
                if (process_.state() == QProcess::NotRunning)
                    break;
                process_.waitForReadyRead(100);
                continue;
            }
            const QByteArray line = process_.readLine();
            if (told == Told::OnStderr)
                err_ += line;
            if (firstLine_.isEmpty() && told == Told::OnStdout)
                firstLine_ = line.trimmed();
            if (const qsizetype at = line.indexOf(prefix); at >= 0)
                address_ = line.mid(at + prefix.size()).trimmed().split(' ').value(0);
        }
        process_.setReadChannel(QProcess::StandardOutput);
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
    // What it printed on stdout since the last call (after the first line, for serve).
    QByteArray output() { return process_.readAllStandardOutput(); }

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
