#pragma once

#include "Frontends/common/ConsoleRun.h"

#include <string>

namespace corvane::fwupdate::clifrontend {

// A command line meant for the console that does not parse: a fleet script
// must learn that nothing ran, not meet a window. The error and the syntax
// summary go to standard error and, with --json, a document with the reason
// usageError to standard output. Returns the exit status, 1.
int ReportUsageError(const std::string& error, const std::string& syntax, const ConsoleRunOptions& options);

} // namespace corvane::fwupdate::clifrontend
