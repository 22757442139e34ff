/*
 * Joins a stop-signal watcher to an interruption that is never told an update has started. Each
 * signal therefore takes the no-update path: it logs to the system log and exits with 1.
 */
#include "Frontends/common/StartingWindowSignals.h"

#include "platform/log/SystemLog.h"

#include <cstdio>
#include <cstdlib>

namespace corvane::frontend {

StartingWindowSignals::StartingWindowSignals()
    : interruption_([](util::LogLevel, const std::string& text) { platform::SystemLog(text); },
                    [](int status) {
                        // _Exit runs no atexit handlers and flushes no streams, so every C stream
                        // is flushed by hand first.
                        std::fflush(nullptr);
                        std::_Exit(status);
                    }),
      watcher_([this](int signal) { interruption_.OnSignal(signal); })
{
}

} // namespace corvane::frontend
