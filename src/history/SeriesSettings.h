#pragma once

#include "link/Ds2480bCommands.h"
#include "link/InterfaceKind.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace quentaris {

inline constexpr int kDefaultIntervalSeconds = 60;
inline constexpr int kLongestIntervalSeconds = 24 * 3600;

// "<program folder>/QUENTARIS.sqlite", the log of the measuring series.
QString historyLogPath(const QString& programFolder);

// The windowed program's own options, after Qt has taken its own (-platform, -style...).
struct ProgramOptions {
    // --interval S: the interval the "Messreihe starten" dialog offers first.
    int intervalSeconds = kDefaultIntervalSeconds;
    // --folder DIR: where QUENTARIS.ini, SLAVES/, the log and ports/ live; empty when not given.
    QString folder;
    // --interface KIND: the kind of interface for this run instead of QUENTARIS.ini's.
    std::optional<InterfaceKind> interfaceKind;
    // --interface-baud RATE: the fastest rate a DS2480B is switched to.
    qint32 interfaceBaudRate = ds2480b::kFastestBaudRate;
    // --owserver [ADDR:]PORT: serve the bus to owserver's clients from the start, on this address
    // (checked by the owserver module); empty when not given.
    QString owserver;
    // --help: the text to print instead of starting.
    std::optional<QString> help;
    // --version: print the version instead of starting.
    bool version = false;
};

// Reads `arguments` (the program's name first). None, with `error` set, for an unknown option or
// an interval that is not a whole number of seconds from 1 to kLongestIntervalSeconds, an
// unknown kind of interface or a rate a DS2480B does not have.
std::optional<ProgramOptions> parseProgramOptions(const QStringList& arguments, QString& error);

// What the main caption adds while a series runs ("  Messreihe alle 60 s"); empty otherwise.
QString seriesCaption(bool running, int intervalSeconds);

} // namespace quentaris
