#pragma once

#include "util/ILogger.h"

#include <atomic>
#include <functional>
#include <string>

namespace corvane::fwupdate::clifrontend {

// What a stop signal (SIGINT, SIGTERM, SIGHUP) does to the console face.
// While an update runs, the first one is logged and the update goes on to
// its end, because a camera left half-written may not start again; a second
// one is logged and stops the process with 1. Without an update, the first
// one stops the process with 1. Signals come from their watcher's thread.
class UpdateInterruption {
public:
    using LogFunction = std::function<void(util::LogLevel, const std::string&)>;
    // `stop` ends the process with the status; it is called last, so it may
    // also return and let an event loop end the process.
    UpdateInterruption(LogFunction log, std::function<void(int status)> stop);

    void UpdateStarting() { updating_ = true; }
    void UpdateEnded() { updating_ = false; }

    void OnSignal(int signal);

private:
    LogFunction log_;
    std::function<void(int)> stop_;
    std::atomic<bool> updating_{false};
    std::atomic<bool> warned_{false};
};

} // namespace corvane::fwupdate::clifrontend
