#pragma once

#include "Frontends/common/UpdateInterruption.h"
#include "platform/signals/StopSignals.h"

namespace corvane::frontend {

// Stop signals while the window face starts, until the window takes them.
// Nothing is written to a camera yet, and a display that stops answering
// would keep the event loop that hands them to the window from running: each
// ends the program at once with 1, as it does when no update runs, with a
// line in the system log. Needs BlockStopSignals.
class StartingWindowSignals {
public:
    StartingWindowSignals();

private:
    fwupdate::clifrontend::UpdateInterruption interruption_;
    platform::StopSignalWatcher watcher_;
};

} // namespace corvane::frontend
