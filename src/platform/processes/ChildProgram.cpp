/*
 * Starts argv[0] through posix_spawnp with this process's environment and waits for it, retrying
 * waits cut short by a signal.
 */
#include "platform/processes/ChildProgram.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace corvane::platform {

std::optional<int> RunChildProgram(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return std::nullopt;
    // These pointers point into the strings of argv, which outlive the spawn; the list must end
    // with a null pointer.
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    pid_t child = -1;
    if (posix_spawnp(&child, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0)
        return std::nullopt;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    if (!WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

} // namespace corvane::platform
