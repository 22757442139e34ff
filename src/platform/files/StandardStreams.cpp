/*
 * Gives /dev/null to each of descriptors 0 to 2 that the process was started without, notes
 * whether 1 and 2 were missing, and ignores SIGPIPE.
 */
#include "platform/files/StandardStreams.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace corvane::platform {

namespace {

bool IsOpen(int fd)
{
    // Only EBADF means closed; any other failure of F_GETFD leaves the descriptor counted as open.
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

void FillWithNull(int fd)
{
    const int null = open("/dev/null", O_RDWR);
    // When open returned the missing number itself, /dev/null already sits there and must stay
    // open.
    if (null < 0 || null == fd)
        return;
    dup2(null, fd);
    close(null);
}

} // namespace

StandardStreams SecureStandardStreams()
{
    StandardStreams streams;
    // In order: /dev/null opened for a closed 0 lands on 0 itself.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (IsOpen(fd))
            continue;
        FillWithNull(fd);
        if (fd == STDOUT_FILENO)
            streams.outputOpen = false;
        if (fd == STDERR_FILENO)
            streams.errorOpen = false;
    }
    std::signal(SIGPIPE, SIG_IGN);
    return streams;
}

} // namespace corvane::platform
