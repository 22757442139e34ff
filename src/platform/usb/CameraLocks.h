#pragma once

#include "platform/usb/CameraLock.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace corvane::platform::usb {

// A camera as its locks know it.
struct CameraPlace {
    // "on USB bus 1, port 2.1", for messages.
    std::string text;
    // "corva-fwupdate-usb-1-2.1.lock": where it is plugged in, which stays
    // the same across its reboots.
    std::string lockName;
    // "/dev/bus/usb/001/004": its device node, which a reboot replaces.
    std::string node;
};

// `ports` is the port path from the root hub, "2.1"; empty for a root hub.
CameraPlace PlaceOf(unsigned bus, const std::string& ports, std::string node);

// The folder of the place locks: $CORVA_LOCK_DIR when it is an absolute
// path, otherwise the system's lock folder, /run/lock, which every user
// reaches.
std::filesystem::path CameraLockFolder();

// The locks of the cameras that one USB host has opened, kept until it goes.
// A camera takes two: one on where it is plugged in (a file in the lock
// folder), then one on its device node, which every process allowed to
// update the camera can open, whoever runs it and whichever path it takes to
// the camera. The place lock keeps a second updater off while the camera
// reboots and its node is replaced; the node lock is taken again on the new
// node. Backends that reach the same cameras share one, so that a camera
// opened by two of them in one process is locked once.
class CameraLocks {
public:
    explicit CameraLocks(std::filesystem::path folder = CameraLockFolder());

    // Takes the camera's locks the first time, and its node's lock again
    // when the node has changed. False when another updater holds either
    // lock or a lock cannot be taken: the camera must not be used (said
    // once, see ReportCameraHeldElsewhere and ReportCameraLockFailure).
    bool Lock(const CameraPlace& place);

private:
    struct Held {
        std::unique_ptr<CameraLock> place;
        std::string node;
        std::unique_ptr<CameraLock> nodeLock;
    };

    const std::filesystem::path folder_;
    std::mutex mutex_;
    std::map<std::string, Held> held_;
};

} // namespace corvane::platform::usb
