#pragma once

#include "platform/usb/IUsbHost.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace corvane::platform::usb {

// Another host's devices plugged in at one place only: a run on one camera
// of several sees that camera alone, also after it restarts and comes back
// at the same place with a new node.
class PlaceHost final : public IUsbHost {
public:
    PlaceHost(std::shared_ptr<IUsbHost> host, std::uint32_t locationId);

    std::vector<std::unique_ptr<IUsbService>> Match(const UsbMatch& match) override;
    std::unique_ptr<UsbSubscription> Subscribe(std::uint16_t vendorId, UsbEventHandler handler) override;

    // Whether an open at the place was refused because of the camera's lock
    // (another updater holds it, or it cannot be taken).
    bool Refused() const { return refused_->load(); }

private:
    std::shared_ptr<IUsbHost> host_;
    std::uint32_t locationId_;
    std::shared_ptr<std::atomic<bool>> refused_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace corvane::platform::usb
