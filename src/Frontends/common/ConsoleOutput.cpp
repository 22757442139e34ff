/*
 * Keeps one process-wide ConsoleState: where the console goes, whether a write failed, and which
 * failures were already reported. Lines and progress marks go through scout and are then checked;
 * a failed cout is cleared and the failure recorded. ReportOutputFailure says each failure once on
 * standard error by raw write, bypassing the streams. SetConsoleStreams resets all of this at the
 * start of a run.
 */
#include "Frontends/common/ConsoleOutput.h"

#include "Frontends/common/sync_basic_ostream.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <string_view>
#include <unistd.h>

namespace corvane::fwupdate::clifrontend {

namespace {

struct ConsoleState {
    platform::StandardStreams streams;
    bool onStandardError = false;
    // Atomic because any writing thread may set it while the main thread reads it.
    std::atomic<bool> failed{false};
    std::mutex reportedMutex;
    std::set<std::string> reported;

    const char* Name() const { return onStandardError ? "standard error" : "standard output"; }
};

ConsoleState& State()
{
    // A function-local static, built on first call in a thread-safe way.
    static ConsoleState state;
    return state;
}

void WriteToStandardError(std::string_view text)
{
    while (!text.empty()) {
        // Partial writes loop on the rest; EINTR retries; an error or a zero write gives up
        // silently.
        const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ConsoleFailed(int error)
{
    ConsoleState& state = State();
    state.failed = true;
    ReportOutputFailure(std::string("console lines to ") + state.Name(), error);
}

// With the console lock held: the stream is made usable again, so that
// later lines are tried, and the update goes on.
void CheckConsole()
{
    if (std::cout)
        return;
    // errno is read before clear can change it.
    const int error = errno;
    std::cout.clear();
    ConsoleFailed(error);
}

} // namespace

void SetConsoleStreams(const platform::StandardStreams& streams, bool onStandardError)
{
    ConsoleState& state = State();
    state.streams = streams;
    state.onStandardError = onStandardError;
    state.failed = false;
    {
        std::lock_guard lock(state.reportedMutex);
        state.reported.clear();
    }
    const bool open = onStandardError ? streams.errorOpen : streams.outputOpen;
    // A stream already closed counts as failed at once, with EBADF, before any line is written.
    if (!open)
        ConsoleFailed(EBADF);
}

void WriteConsoleLine(const std::string& line)
{
    // The object scout returns holds the console lock while it lives, so the line, its flush and
    // the check happen whole.
    auto console = scout << "";
    console << line << "\n" << std::flush;
    CheckConsole();
}

void WriteConsoleProgress(char mark)
{
    const char text[] = {mark, '\0'};
    auto console = scout << text;
    console << std::flush;
    CheckConsole();
}

bool ConsoleWriteFailed()
{
    return State().failed;
}

void ReportOutputFailure(const std::string& what, int error)
{
    ConsoleState& state = State();
    {
        std::lock_guard lock(state.reportedMutex);
        // A repeated `what` is reported only the first time.
        if (!state.reported.insert(what).second)
            return;
    }
    // With standard error closed the failure stays recorded but is not said.
    if (!state.streams.errorOpen)
        return;
    WriteToStandardError("ERROR: Unable to write " + what + ": " + std::strerror(error) + "\n");
}

} // namespace corvane::fwupdate::clifrontend
