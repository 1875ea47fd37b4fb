#pragma once

#include "cli/CliOptions.h"
#include "owserver/OwServer.h"

#include <memory>

namespace quentaris::cli {

class CliStation;

// The owserver protocol served from the cli's station on the address of `options`, bus failures
// told once per outage on stderr. Null, after telling why on stderr, when the address cannot be
// listened on.
std::unique_ptr<owserver::OwServer> serveBus(CliStation& cli, const CliOptions& options);

} // namespace quentaris::cli
