#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace corvane::platform {

// Opens or creates the lock file with owner-only mode, refusing a symbolic link at that name. It
// then blocks until an exclusive flock is granted and returns the descriptor that keeps the lock.
FileDescriptor LockBeside(const std::filesystem::path& file)
{
    const std::string path = file.string() + ".lock";
    FileDescriptor lock(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!lock)
        throw std::runtime_error(path + ": " + std::strerror(errno));
    int locked = 0;
    // When a signal interrupts the wait, the call is retried instead of failing.
    do
        locked = flock(lock.get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0)
        throw std::runtime_error(path + ": " + std::strerror(errno));
    return lock;
}

} // namespace corvane::platform
