/*
 * Reads SIGINT, SIGTERM and SIGHUP from a signalfd on a thread of the watcher's own, which calls
 * the handler with each signal's number, and ends that thread through an eventfd. The signals
 * reach the signalfd only while they are blocked in every thread, so BlockStopSignals must run
 * before other threads start; a signal left unblocked keeps its usual effect.
 */
#include "platform/signals/StopSignals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace corvane::platform {

namespace {

sigset_t StopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void BlockStopSignals()
{
    const sigset_t set = StopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

const char* StopSignalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "another signal";
    }
}

StopSignalWatcher::StopSignalWatcher(std::function<void(int signal)> handler)
{
    const sigset_t set = StopSignalSet();
    signals_ = FileDescriptor(signalfd(-1, &set, SFD_CLOEXEC));
    wake_ = FileDescriptor(eventfd(0, EFD_CLOEXEC));
    if (!signals_ || !wake_)
        throw std::runtime_error("cannot watch for stop signals");
    // The handler runs on the watcher's thread, not on the one that constructed the watcher.
    thread_ = std::thread([this, handler = std::move(handler)] {
        for (;;) {
            pollfd ready[2] = {{signals_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
            if (poll(ready, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // The wake-up is checked first, so once the destructor writes, the thread ends even
            // with a signal still waiting.
            if (ready[1].revents != 0)
                return;
            signalfd_siginfo info{};
            // A short or failed read skips this round without calling the handler.
            if (read(signals_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                handler(static_cast<int>(info.ssi_signo));
        }
    });
}

StopSignalWatcher::~StopSignalWatcher()
{
    // An eventfd that cannot count up one more is readable already.
    const std::uint64_t one = 1;
    const ssize_t written = write(wake_.get(), &one, sizeof one);
    static_cast<void>(written);
    // The thread must be joined before the descriptors it polls are closed as members.
    thread_.join();
}

} // namespace corvane::platform
