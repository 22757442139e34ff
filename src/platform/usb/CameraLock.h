#pragma once

#include "platform/files/FileDescriptor.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace corvane::platform::usb {

// One updater per camera: an advisory lock (flock) on a file named after the
// camera, taken before the camera is first touched and held until the object
// goes, normally the end of the process. The file holds the process id of
// the holder, for the message of the one refused.
class CameraLock {
public:
    enum class State {
        Held,
        // Another process holds it.
        HeldElsewhere,
        // The lock file cannot be used; the camera goes unguarded.
        Unavailable,
    };

    // Tries once, without waiting, on the file `name` in the opened folder
    // (created when missing; a symbolic link, or a file of someone else, is
    // not used). `shownPath` names the file in messages.
    CameraLock(const FileDescriptor& folder, const std::string& name, const std::string& shownPath);

    State GetState() const { return state_; }
    // The process that holds the lock (HeldElsewhere), when it said.
    const std::optional<long>& Holder() const { return holder_; }
    // What made the lock unavailable.
    const std::string& Problem() const { return problem_; }

private:
    FileDescriptor file_;
    State state_ = State::Unavailable;
    std::optional<long> holder_;
    std::string problem_;
};

// Where a camera is plugged in, which stays the same across its reboots.
struct CameraPlace {
    // "on USB bus 1, port 2.1", for messages.
    std::string text;
    // "usb-1-2.1.lock"
    std::string lockName;
};

// `ports` is the port path from the root hub, "2.1"; empty for a root hub.
CameraPlace PlaceOf(unsigned bus, const std::string& ports);

// The locks of the cameras that one USB host has opened, kept until it goes.
// Backends that reach the same cameras share one, so that a camera opened
// by two of them in one process is locked once.
class CameraLocks {
public:
    // Takes the camera's lock the first time; false when another updater
    // holds it (said once, see ReportCameraHeldElsewhere). A lock that
    // cannot be used leaves the camera unguarded, with a warning.
    bool Lock(const CameraPlace& place);

private:
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<CameraLock>> locks_;
};

// The folder of the camera locks: "corva-fwupdate" in $XDG_RUNTIME_DIR, or,
// without one, in /run/user/<uid> when that exists, otherwise
// /tmp/corva-fwupdate-<uid>. Made with mode 0700 when missing.
std::filesystem::path CameraLockFolder();

// Whether a camera was refused in this process because another process
// holds its lock.
bool CameraHeldElsewhere();
// The refusal, said once per camera: on standard error and in the run's log.
void ReportCameraHeldElsewhere(const std::string& camera, const CameraLock& lock);

} // namespace corvane::platform::usb
