/*
 * Reports a command line that does not parse. The message goes to standard error and, with --json,
 * a document is ended with a usage-error outcome whose exit status is returned.
 */
#include "Frontends/common/ConsoleUsageError.h"

#include "Frontends/common/JsonRun.h"
#include "Frontends/common/RunOutcome.h"

#include <cerrno>
#include <iostream>
#include <optional>

namespace corvane::fwupdate::clifrontend {

int ReportUsageError(const std::string& error, const std::string& syntax, const ConsoleRunOptions& options)
{
    // Stays empty without --json; the outcome's own exit status is then returned directly.
    std::optional<JsonRun> document;
    if (options.json)
        document.emplace(options.version, options.build, false, false, options.streams.outputOpen);
    // The syntax is written right after the program name and right before "See", so it must bring
    // its own leading space and line break.
    std::cerr << program_invocation_short_name << ": " << error << "\nUsage: " << program_invocation_short_name
              << syntax << "See " << program_invocation_short_name << " --help." << std::endl;
    const RunOutcome outcome{1, RunReason::UsageError, kErrorUsage};
    return document ? document->End(outcome) : outcome.exitStatus;
}

} // namespace corvane::fwupdate::clifrontend
