#pragma once

namespace quentaris::cli {

// The exit codes of quentaris-cli, one per reason a script may want to tell apart.
enum ExitCode : int {
    kOk = 0,
    kUsage = 1,           // bad command, option or value
    kPortCannotOpen = 2,  // no device for the number, missing, no permission
    kPortInUse = 3,       // another program holds the device
    kInterfaceSilent = 4, // no answer to the echo, or the interface stopped answering
    kShorted = 5,         // the bus line is shorted to ground
    kNoPresence = 6,      // no slave answers the reset
    kReadingFailed = 7,   // measure: a reading failed its check, gave no answer or a power-on value
    kFileError = 8,       // the log, the CSV or the configuration could not be read or written
    kMqttRefused = 9,     // the broker refused us, or the MQTT settings cannot work
    kSettingNotTaken = 10, // configure: a sensor read back otherwise, or could not be read back
    kListenFailed = 11,    // serve, watch --owserver: the address is in use or cannot be had
    kBusChanged = 12,      // a slave came or went during the search: its list is not the bus
};

} // namespace quentaris::cli
