/*
 * Decides, for each stop signal, whether to stop the process now or let a running update finish.
 * Two atomic flags are shared between the thread that runs the update and the signal watcher's
 * thread.
 */
#include "Frontends/common/UpdateInterruption.h"

#include "platform/signals/StopSignals.h"

#include <utility>

namespace corvane::fwupdate::clifrontend {

using util::LogLevel;

UpdateInterruption::UpdateInterruption(LogFunction log, std::function<void(int status)> stop)
    : log_(std::move(log)), stop_(std::move(stop))
{
}

void UpdateInterruption::OnSignal(int signal)
{
    const std::string name = platform::StopSignalName(signal);
    if (!updating_) {
        log_(LogLevel::Warning, "Interrupted by " + name + ": stopping now. No update was running.");
        // stop_ is the last call, so if it returns, nothing more happens here.
        stop_(1);
        return;
    }
    // exchange lets only one of two racing signals log the warning. warned_ is never reset, so
    // once one warning has been given, any later signal during any update stops at once.
    if (!warned_.exchange(true)) {
        log_(LogLevel::Warning, "Interrupted by " + name +
                                    ": the update goes on: interrupting it may leave the camera unusable; send "
                                    "the signal again to stop now");
        return;
    }
    log_(LogLevel::Error, "Interrupted again by " + name +
                              ": stopping now, in the middle of the update. The camera may be left unusable; power "
                              "cycle it and run the update again.");
    stop_(1);
}

} // namespace corvane::fwupdate::clifrontend
