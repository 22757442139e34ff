#pragma once

#include "Frontends/common/CameraSurvey.h"
#include "Frontends/common/Models/CorvaImpl.h"
#include "platform/usb/UsbHost.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::frontend {

// One camera of several, as the window's list shows it.
struct PickableCamera {
    fwupdate::clifrontend::CameraFound found;
    CameraVersions versions;
};

// The cameras the window may update when several are attached, and the one
// the person chose. While one is chosen, the process's host is the host of
// its place alone, as with --camera: the engine made after the choice sees
// that camera alone, also across its restarts. Lives on the main thread.
class CameraPicker {
public:
    using VersionReader = std::function<CameraVersions(std::shared_ptr<platform::usb::IUsbHost>)>;

    // Over the process's host as it is now: with --camera, the one camera.
    explicit CameraPicker(VersionReader read);
    ~CameraPicker();
    CameraPicker(const CameraPicker&) = delete;
    CameraPicker& operator=(const CameraPicker&) = delete;

    // Reads the attached cameras again, and their versions when there are
    // several; a chosen camera no longer attached is unchosen. True when the
    // choice changed.
    bool Refresh();

    const std::vector<PickableCamera>& Cameras() const { return cameras_; }
    bool Several() const { return cameras_.size() > 1; }
    std::optional<std::uint32_t> Chosen() const { return chosen_; }

    // The camera at `locationId` alone from now on, or every camera again.
    // While one is chosen, `changed` is called on this thread's run loop
    // when a camera arrives or leaves at any place, which the engine no
    // longer hears of.
    void Choose(std::optional<std::uint32_t> locationId);
    void OnOtherCameras(std::function<void()> changed);

private:
    std::shared_ptr<platform::usb::IUsbHost> every_;
    VersionReader read_;
    std::function<void()> changed_;
    std::vector<PickableCamera> cameras_;
    std::optional<std::uint32_t> chosen_;
    std::optional<platform::usb::ScopedHost> scope_;
    std::unique_ptr<platform::usb::UsbSubscription> subscription_;
};

} // namespace corvane::frontend
