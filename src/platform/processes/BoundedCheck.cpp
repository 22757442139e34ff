#include "platform/processes/BoundedCheck.h"

#include "platform/files/FileDescriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace corvane::platform {

namespace {

// Reads the child's one-byte answer, waiting at most until the deadline.
std::optional<bool> ReadAnswer(const FileDescriptor& answers, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd ready{answers.get(), POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        char answer = 0;
        if (polled <= 0 || read(answers.get(), &answer, 1) != 1)
            return std::nullopt;
        return answer == 1;
    }
}

} // namespace

std::optional<bool> CheckWithin(std::chrono::milliseconds bound, const std::function<bool()>& check)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;
    const FileDescriptor answers(ends[0]);
    FileDescriptor answer(ends[1]);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        // Not left blocked behind a parent that was stopped meanwhile.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        const char given = check() ? 1 : 0;
        _exit(write(answer.get(), &given, 1) == 1 ? 0 : 1);
    }
    // Only the child writes, so its end reads as closed once it is gone.
    answer = FileDescriptor();
    const std::optional<bool> given = ReadAnswer(answers, deadline);
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    return given;
}

} // namespace corvane::platform
