#include "platform/usb/CameraLocks.h"

#include <cstdlib>

namespace corvane::platform::usb {

namespace {

// Refuses the camera, and says why, unless this process holds the lock.
bool Accept(const CameraPlace& place, const CameraLock& lock)
{
    switch (lock.GetState()) {
    case CameraLock::State::Held:
        return true;
    case CameraLock::State::HeldElsewhere:
        ReportCameraHeldElsewhere(place.text, lock);
        return false;
    case CameraLock::State::Unusable:
        ReportCameraLockFailure(place.text, lock);
        return false;
    }
    return false;
}

} // namespace

CameraPlace PlaceOf(unsigned bus, const std::string& ports, std::string node)
{
    const std::string number = std::to_string(bus);
    return {"on USB bus " + number + ", port " + (ports.empty() ? "0" : ports),
            "corva-fwupdate-usb-" + number + "-" + ports + ".lock", std::move(node)};
}

std::filesystem::path CameraLockFolder()
{
    const char* folder = std::getenv("CORVA_LOCK_DIR");
    if (folder && std::filesystem::path(folder).is_absolute())
        return folder;
    return "/run/lock";
}

CameraLocks::CameraLocks(std::filesystem::path folder) : folder_(std::move(folder)) {}

bool CameraLocks::Lock(const CameraPlace& place)
{
    std::lock_guard guard(mutex_);
    Held& held = held_[place.lockName];
    const bool placeTaken = !held.place;
    if (placeTaken) {
        auto lock = std::make_unique<CameraLock>(CameraLock::InFolder(folder_, place.lockName));
        if (!Accept(place, *lock)) {
            held_.erase(place.lockName);
            return false;
        }
        held.place = std::move(lock);
    }
    if (held.nodeLock && held.node == place.node)
        return true;
    // A camera back from a reboot has a new node; the old one is gone.
    held.nodeLock.reset();
    auto lock = std::make_unique<CameraLock>(CameraLock::OnNode(place.node));
    if (!Accept(place, *lock)) {
        // A camera refused now holds nothing; one this process updates keeps
        // its place.
        if (placeTaken)
            held_.erase(place.lockName);
        return false;
    }
    held.node = place.node;
    held.nodeLock = std::move(lock);
    return true;
}

} // namespace corvane::platform::usb
