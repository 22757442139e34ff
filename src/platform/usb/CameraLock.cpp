#include "platform/usb/CameraLock.h"

#include "platform/files/PrivateFolder.h"
#include "platform/log/Diagnostics.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace corvane::platform::usb {

namespace {

constexpr const char* kFolderName = "corva-fwupdate";

std::atomic<bool> heldElsewhere{false};

std::optional<long> ReadHolder(int fd)
{
    char text[32] = {};
    const ssize_t count = pread(fd, text, sizeof text - 1, 0);
    if (count <= 0)
        return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || pid <= 0)
        return std::nullopt;
    return pid;
}

void WriteHolder(int fd)
{
    // Without the number, only the message of a refused process is poorer.
    const std::string text = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0)
        return;
    const ssize_t written = pwrite(fd, text.data(), text.size(), 0);
    static_cast<void>(written);
}

} // namespace

CameraLock::CameraLock(const FileDescriptor& folder, const std::string& name, const std::string& shownPath)
{
    if (!folder) {
        problem_ = "no usable folder for " + shownPath;
        return;
    }
    FileDescriptor file(
        openat(folder.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat info {};
    if (!file || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        problem_ = shownPath + " cannot be used as a lock file";
        return;
    }
    if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            state_ = State::HeldElsewhere;
            holder_ = ReadHolder(file.get());
        } else {
            problem_ = shownPath + ": " + std::strerror(errno);
        }
        return;
    }
    state_ = State::Held;
    WriteHolder(file.get());
    file_ = std::move(file);
}

CameraPlace PlaceOf(unsigned bus, const std::string& ports)
{
    const std::string number = std::to_string(bus);
    return {"on USB bus " + number + ", port " + (ports.empty() ? "0" : ports),
            "usb-" + number + "-" + ports + ".lock"};
}

bool CameraLocks::Lock(const CameraPlace& place)
{
    std::lock_guard guard(mutex_);
    if (locks_.count(place.lockName))
        return true;
    const auto folder = CameraLockFolder();
    auto lock = std::make_unique<CameraLock>(OpenPrivateFolder(folder, geteuid()), place.lockName,
                                             (folder / place.lockName).string());
    switch (lock->GetState()) {
    case CameraLock::State::HeldElsewhere:
        ReportCameraHeldElsewhere(place.text, *lock);
        return false;
    case CameraLock::State::Unavailable:
        ReportDiagnostic(DiagnosticLevel::Warning, "USB: the camera " + place.text +
                                                       " is not guarded against a second updater: " + lock->Problem() +
                                                       ".");
        break;
    case CameraLock::State::Held:
        break;
    }
    locks_.emplace(place.lockName, std::move(lock));
    return true;
}

std::filesystem::path CameraLockFolder()
{
    std::filesystem::path base;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && std::filesystem::path(runtime).is_absolute()) {
        base = runtime;
    } else {
        const std::filesystem::path user = "/run/user/" + std::to_string(geteuid());
        std::error_code ignored;
        if (!std::filesystem::is_directory(user, ignored)) {
            const std::filesystem::path shared = "/tmp/" + std::string(kFolderName) + "-" + std::to_string(geteuid());
            CreatePrivateDirectories(shared);
            return shared;
        }
        base = user;
    }
    CreatePrivateDirectories(base / kFolderName);
    return base / kFolderName;
}

bool CameraHeldElsewhere()
{
    return heldElsewhere;
}

void ReportCameraHeldElsewhere(const std::string& camera, const CameraLock& lock)
{
    heldElsewhere = true;
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        std::lock_guard guard(mutex);
        if (!reported.insert(camera).second)
            return;
    }
    const std::string holder = lock.Holder() ? " (process " + std::to_string(*lock.Holder()) + ")" : "";
    ReportDiagnostic(DiagnosticLevel::Error, "The camera " + camera + " is in use by another updater" + holder +
                                                 ". Only one updater may work on a camera at a time: nothing was "
                                                 "sent to it. Run again once the other one has ended.");
}

} // namespace corvane::platform::usb
