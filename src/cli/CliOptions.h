#pragma once

#include "cli/RecordWriter.h"
#include "link/Ds2480bCommands.h"
#include "link/InterfaceKind.h"
#include "owserver/ListenAddress.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace quentaris::cli {

enum class Command {
    Ports,
    Check,
    Search,
    Measure,
    Watch,
    Export,
    Configure,
    Alarms,
    Serve,
    Switch
};

// What the command line asks for, checked: every value is in range and every option belongs to
// the command. No password: that is read from a file or the environment when needed.
struct CliOptions {
    Command command = Command::Check;
    QString folder;
    std::optional<int> port;
    QString device;
    std::optional<InterfaceKind> interfaceKind;         // else QUENTARIS.ini's
    qint32 fastestBaudRate = ds2480b::kFastestBaudRate; // of a DS2480B
    OutputFormat format = OutputFormat::Text;

    bool save = false;  // search
    bool order = false; // search: the DS28EA00s' chain order
    QStringList romIds; // measure, watch, configure, switch (one); upper case

    int switchChannel = 0; // switch: 0 for PIO A, 1 for B; a DS2408's PIO 0 to 7
    bool switchOn = false; // switch: the output conducts

    std::optional<int> resolution; // configure
    std::optional<int> alarmHigh;
    std::optional<int> alarmLow;
    std::optional<bool> humidity; // configure: a DS2438's humidity on, or off for a voltage alone

    int intervalSeconds = 0; // watch
    QString mqttUrl;
    QString busName;
    QString mqttUser;
    QString mqttPasswordFile;
    QString mqttCaFile;

    // serve: where to listen (127.0.0.1:4304 unless --listen); watch: only with --owserver.
    std::optional<owserver::ListenAddress> owserver;
    bool writable = false; // serve; watch with --mqtt or --owserver

    std::optional<qint64> sinceMs; // export
    std::optional<qint64> untilMs;
    QString output;
};

struct ParsedArguments {
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome outcome = Outcome::UsageError;
    CliOptions options;
    QString text; // the help, the version or what is wrong
};

// `arguments` with the program's name first, as QCoreApplication::arguments() gives them.
// Without --folder the data folder is chosen for a program in `programFolder`.
ParsedArguments parseArguments(const QStringList& arguments, const QString& programFolder);

} // namespace quentaris::cli
