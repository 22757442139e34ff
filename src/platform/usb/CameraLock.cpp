/*
 * Decides whether this process may work on a camera by taking a non-blocking exclusive flock on a
 * file, and records for the whole process why cameras were refused. The factories open the file,
 * either a lock file in a checked folder or the device node. The constructor then hands it to
 * Take, which sets the state and keeps the descriptor only while the lock is held, so the lock is
 * released when the object goes. Both report functions share one set of camera names, so each
 * camera is reported once whichever refusal comes first.
 */
#include "platform/usb/CameraLock.h"

#include "platform/log/Diagnostics.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>

namespace corvane::platform::usb {

namespace {

// Every open here is read-only, because flock needs no write access, so a lock file owned by
// another user still serves. O_NOFOLLOW refuses a symbolic link as the last part of the path.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t kLockFileMode = 0644;

std::string ErrorText(int error)
{
    // O_NOFOLLOW reports a link as a loop, which would mislead whoever reads it.
    return error == ELOOP ? "a symbolic link" : std::strerror(error);
}

// The process that holds a flock on the file, from /proc/locks, which lists
// the locks of every user.
std::optional<long> FlockHolder(const struct stat& file)
{
    // A line reads like "1: FLOCK ADVISORY WRITE 1234 08:01:5678 0 EOF". The format skips the
    // index and the two middle fields, reads the pid, the device numbers in hex and the inode, and
    // matches all three against the file. An unreadable list or no match gives no holder.
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        char kind[16] = {};
        long pid = 0;
        unsigned deviceMajor = 0;
        unsigned deviceMinor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %ld %x:%x:%lu", kind, &pid, &deviceMajor, &deviceMinor,
                        &inode) == 5 &&
            std::strcmp(kind, "FLOCK") == 0 && pid > 0 && deviceMajor == major(file.st_dev) &&
            deviceMinor == minor(file.st_dev) && inode == file.st_ino)
            return pid;
    }
    return std::nullopt;
}

// Why files in the folder could be replaced behind the lock's back: it
// belongs to someone but root or this user, or others may write to it and
// no sticky bit keeps them from replacing what is not theirs. Empty when
// it is safe.
std::string UnsafeFolder(const struct stat& folder)
{
    // A root-owned folder with mode 1777 passes. A folder with mode 0777 and no sticky bit is
    // refused.
    if (folder.st_uid != 0 && folder.st_uid != geteuid())
        return "its folder belongs to another user";
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (folder.st_mode & S_ISVTX) == 0)
        return "its folder may be written to by other users";
    return "";
}

} // namespace

CameraLock::CameraLock(FileDescriptor file, int openError, std::string shownPath) : path_(std::move(shownPath))
{
    Take(std::move(file), openError);
}

CameraLock CameraLock::InFolder(const std::filesystem::path& folder, const std::string& name)
{
    const std::string shown = (folder / name).string();
    // The folder is opened and checked once through this descriptor, and the lock file is opened
    // relative to it with openat. This way the folder that was checked is the one used, even if
    // its path is changed afterwards.
    const FileDescriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!opened || fstat(opened.get(), &info) != 0)
        return CameraLock(FileDescriptor(), errno, shown);
    if (const std::string unsafe = UnsafeFolder(info); !unsafe.empty())
        return Unusable(shown, unsafe);

    FileDescriptor file(openat(opened.get(), name.c_str(), kReadFlags));
    // Only a missing file is created. O_EXCL makes the create fail with EEXIST if another process
    // made the file in between, and then the file is opened again.
    if (!file && errno == ENOENT) {
        file = FileDescriptor(openat(opened.get(), name.c_str(), kReadFlags | O_CREAT | O_EXCL, kLockFileMode));
        if (file) {
            // Past the umask, so that updaters of other users can open it.
            static_cast<void>(fchmod(file.get(), kLockFileMode));
        } else if (errno == EEXIST) {
            file = FileDescriptor(openat(opened.get(), name.c_str(), kReadFlags));
        }
    }
    // errno is saved before fstat can overwrite it. It matters only when every open failed.
    const int error = errno;
    // A directory, device or FIFO at that name ends here.
    if (file && (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)))
        return Unusable(shown, "not a regular file");
    return CameraLock(std::move(file), error, shown);
}

CameraLock CameraLock::OnNode(const std::string& path)
{
    if (path.empty())
        return Unusable("(no device node)", "the system names no device node for the camera");
    FileDescriptor file(open(path.c_str(), kReadFlags));
    const int error = errno;
    return CameraLock(std::move(file), error, path);
}

CameraLock CameraLock::Unusable(std::string shownPath, std::string reason)
{
    // openError 0 is never read, because reason_ is set right after.
    CameraLock lock(FileDescriptor(), 0, std::move(shownPath));
    lock.reason_ = std::move(reason);
    return lock;
}

void CameraLock::Take(FileDescriptor file, int openError)
{
    if (!file) {
        reason_ = ErrorText(openError);
        return;
    }
    if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        struct stat info {};
        // Only EWOULDBLOCK means another process holds the lock. Any other flock error makes the
        // lock unusable with that error. Looking up the holder is only a help.
        if (error == EWOULDBLOCK && fstat(file.get(), &info) == 0) {
            state_ = State::HeldElsewhere;
            holder_ = FlockHolder(info);
        } else {
            reason_ = ErrorText(error);
        }
        return;
    }
    state_ = State::Held;
    // The descriptor is kept only on success. A refused file is closed when `file` goes at the end
    // of this call.
    file_ = std::move(file);
}

namespace {

// Set by any report of a lock held elsewhere, and never cleared.
std::atomic<bool> heldElsewhere{false};

std::mutex failureMutex;
// Only the run's first failure is stored. Later failures are still reported.
std::optional<std::string> firstFailure;

// Whether the refusal of the camera was not said yet.
bool FirstRefusal(const std::string& camera)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard guard(mutex);
    // insert's second is true only the first time a name is added, so each camera is spoken of at
    // most once across both reports.
    return reported.insert(camera).second;
}

} // namespace

bool CameraHeldElsewhere()
{
    return heldElsewhere;
}

void ReportCameraHeldElsewhere(const std::string& camera, const CameraLock& lock)
{
    // The flag is set before the once-check, so repeat refusals also count.
    heldElsewhere = true;
    if (!FirstRefusal(camera))
        return;
    const std::string holder = lock.Holder() ? " (process " + std::to_string(*lock.Holder()) + ")" : "";
    ReportDiagnostic(DiagnosticLevel::Error, "The camera " + camera + " is in use by another updater" + holder +
                                                 ". Only one updater may work on a camera at a time: nothing was "
                                                 "sent to it. Run again once the other one has ended.");
}

std::optional<std::string> CameraLockFailure()
{
    std::lock_guard guard(failureMutex);
    return firstFailure;
}

void ReportCameraLockFailure(const std::string& camera, const CameraLock& lock)
{
    const std::string failure = "its lock cannot be taken: " + lock.Problem();
    {
        std::lock_guard guard(failureMutex);
        if (!firstFailure)
            firstFailure = failure;
    }
    if (!FirstRefusal(camera))
        return;
    ReportDiagnostic(DiagnosticLevel::Error, "The camera " + camera + " is not used: " + failure +
                                                 ". Without its lock a second updater could work on the camera at "
                                                 "the same time: nothing was sent to it.");
}

} // namespace corvane::platform::usb
