#include "Frontends/common/CameraPicker.h"

#include "platform/usb/PlaceHost.h"
#include "product/UsbIds.h"

#include <algorithm>
#include <utility>

namespace corvane::frontend {

namespace usb = platform::usb;

CameraPicker::CameraPicker(VersionReader read) : every_(usb::Host()), read_(std::move(read)) {}

// The chosen camera's host goes before the host it was made over.
CameraPicker::~CameraPicker()
{
    subscription_.reset();
    scope_.reset();
}

bool CameraPicker::Refresh()
{
    std::vector<fwupdate::clifrontend::CameraFound> found;
    {
        // Every camera, whichever is chosen; a camera alone is shown by the
        // engine itself, as it always was, and not opened here.
        const usb::ThreadHostScope everyCamera(every_);
        found = fwupdate::clifrontend::SurveyCameras(false);
        if (found.size() > 1)
            found = fwupdate::clifrontend::SurveyCameras();
    }
    cameras_.clear();
    for (const auto& camera : found)
        cameras_.push_back({camera, found.size() > 1
                                        ? read_(std::make_shared<usb::PlaceHost>(every_, camera.locationId))
                                        : CameraVersions{}});
    const bool gone = chosen_ && std::none_of(cameras_.begin(), cameras_.end(), [this](const PickableCamera& camera) {
                          return camera.found.locationId == *chosen_;
                      });
    if (gone)
        Choose(std::nullopt);
    return gone;
}

void CameraPicker::Choose(std::optional<std::uint32_t> locationId)
{
    subscription_.reset();
    scope_.reset();
    chosen_ = locationId;
    if (!locationId)
        return;
    scope_.emplace(std::make_shared<usb::PlaceHost>(every_, *locationId));
    subscription_ = every_->Subscribe(product::kCorvaVendorId, [this](usb::UsbEvent, const usb::UsbDeviceProperties&) {
        if (changed_)
            changed_();
    });
}

void CameraPicker::OnOtherCameras(std::function<void()> changed)
{
    changed_ = std::move(changed);
}

} // namespace corvane::frontend
