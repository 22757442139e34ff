#pragma once

#include "platform/files/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::platform::usb {

// One updater per camera: an advisory lock (flock) on one file, tried once
// without waiting and held until the object goes, normally the end of the
// process. Nothing is written to the file: the holder of a lock is read
// from the system's list of locks, so that a file anyone may open serves
// processes of every user.
class CameraLock {
public:
    enum class State {
        Held,
        // Another process holds it.
        HeldElsewhere,
        // The file cannot be opened or locked: the camera must not be used.
        Unusable,
    };

    // The lock file `name` in `folder`, created (mode 0644, so that the
    // processes of other users can open it too) when missing. The folder
    // must belong to root or this user and, when others may write to it,
    // be sticky; a symbolic link, or anything but a regular file, is not
    // used; an existing file is only opened for reading.
    static CameraLock InFolder(const std::filesystem::path& folder, const std::string& name);
    // The existing file at `path`, a camera's device node: opened for
    // reading, never created.
    static CameraLock OnNode(const std::string& path);
    // One that was not tried, for the reason given.
    static CameraLock Unusable(std::string shownPath, std::string reason);

    // Locks the file opened as `file`; an empty one failed to open with
    // `openError`.
    CameraLock(FileDescriptor file, int openError, std::string shownPath);

    State GetState() const { return state_; }
    // The process that holds the lock (HeldElsewhere), when the system says.
    const std::optional<long>& Holder() const { return holder_; }
    // The file, as messages name it.
    const std::string& Path() const { return path_; }
    // Why the lock is unusable: the path and the reason.
    std::string Problem() const { return path_ + ": " + reason_; }

private:
    void Take(FileDescriptor file, int openError);

    FileDescriptor file_;
    std::string path_;
    State state_ = State::Unusable;
    std::optional<long> holder_;
    std::string reason_;
};

// Whether a camera was refused in this process because another process
// holds its lock.
bool CameraHeldElsewhere();
// The refusal, said once per camera: on standard error and in the run's log.
void ReportCameraHeldElsewhere(const std::string& camera, const CameraLock& lock);

// Why a camera was refused in this process because its lock could not be
// taken (the first such camera): "its lock cannot be taken: <path>:
// <reason>"; none when no camera was.
std::optional<std::string> CameraLockFailure();
// That refusal, said once per camera: on standard error and in the run's log.
void ReportCameraLockFailure(const std::string& camera, const CameraLock& lock);

} // namespace corvane::platform::usb
