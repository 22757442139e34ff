/*
 * Keeps the real standard output under a new descriptor and points descriptor 1 at standard error,
 * so that only Write reaches the saved one, looping until the whole text is out.
 */
#include "platform/files/ReservedOutput.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace corvane::platform {

ReservedOutput::ReservedOutput()
{
    std::cout.flush();
    std::fflush(stdout);
    // The copy is given a number above 2, so that no standard stream takes it, and close-on-exec
    // keeps it from child programs.
    output_ = FileDescriptor(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

int ReservedOutput::Write(std::string_view text) const
{
    if (!output_)
        return EBADF;
    while (!text.empty()) {
        const ssize_t written = write(output_.get(), text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        // A write that takes no bytes would loop for good, so it ends the loop as an I/O error.
        if (written == 0)
            return EIO;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

} // namespace corvane::platform
