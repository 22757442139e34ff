#pragma once

#include <memory>

namespace corvane::frontend {

// Drains the creating thread's platform run loop (device arrivals and
// removals, among others) from the Qt event loop of that thread, for as long
// as the pump lives. Create it on the main thread once the Qt application
// exists.
class RunLoopEventPump {
public:
    RunLoopEventPump();
    ~RunLoopEventPump();
    RunLoopEventPump(const RunLoopEventPump&) = delete;
    RunLoopEventPump& operator=(const RunLoopEventPump&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace corvane::frontend
