#pragma once

#include "platform/files/FileDescriptor.h"

#include <functional>
#include <thread>

namespace corvane::platform {

// SIGINT, SIGTERM and SIGHUP, the signals that ask a program to stop. Left
// to their default action they end the process at once, also in the middle
// of writing a camera. Blocked, they wait for a StopSignalWatcher, which
// hands them to ordinary code on a thread of its own.

// Blocks them in the calling thread and so in every thread it starts from
// now on. Call it before any thread is started.
void BlockStopSignals();

// The name of one of them ("SIGINT"), or "signal <n>".
const char* StopSignalName(int signal);

// Hands every stop signal, also one that came before it was made, to the
// handler on its own thread, one after the other, until it goes. Needs
// BlockStopSignals.
class StopSignalWatcher {
public:
    explicit StopSignalWatcher(std::function<void(int signal)> handler);
    ~StopSignalWatcher();
    StopSignalWatcher(const StopSignalWatcher&) = delete;
    StopSignalWatcher& operator=(const StopSignalWatcher&) = delete;

private:
    FileDescriptor signals_;
    FileDescriptor wake_;
    std::thread thread_;
};

} // namespace corvane::platform
