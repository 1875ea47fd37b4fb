#pragma once

namespace quentaris::cli {

struct CliOptions;

// Each command of quentaris-cli; each returns its exit code.
int runPorts(const CliOptions& options);
int runCheck(const CliOptions& options);
int runSearch(const CliOptions& options);
int runMeasure(const CliOptions& options);
int runWatch(const CliOptions& options);
int runExport(const CliOptions& options);
int runConfigure(const CliOptions& options);
int runAlarms(const CliOptions& options);
int runServe(const CliOptions& options);
int runSwitch(const CliOptions& options);

} // namespace quentaris::cli
