#pragma once

#include "emulation/CameraStateFile.h"
#include "emulation/VirtualCamera.h"
#include "platform/usb/IUsbHost.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::emulation {

namespace usb = platform::usb;

// The USB host of the emulated backend: virtual cameras attached in process.
// Arrivals and removals are found by polling the cameras, on an event thread
// while anyone is subscribed (every 50 ms of real time) and whenever Poll is
// called.
class EmulatedUsbHost final : public usb::IUsbHost {
public:
    // With a state file, the cameras start from the state it holds, and
    // whatever a camera keeps (its EEPROM bytes, the firmware it boots next)
    // is written to it as soon as it changes; a run that changes nothing
    // leaves the file alone. A state file that cannot be used is reported and
    // left as it is, and the cameras run without one. The host takes a lock
    // beside it ("<state file>.lock") for its whole life: while another
    // process holds that lock, or when it cannot be taken, every open is
    // refused and no state written, so that one updater at a time works on
    // the cameras of a state file.
    explicit EmulatedUsbHost(std::vector<std::shared_ptr<VirtualCamera>> cameras,
                             std::optional<CameraStateFile> stateFile = std::nullopt);
    ~EmulatedUsbHost() override;

    std::vector<std::unique_ptr<usb::IUsbService>> Match(const usb::UsbMatch& match) override;
    std::unique_ptr<usb::UsbSubscription> Subscribe(std::uint16_t vendorId, usb::UsbEventHandler handler) override;

    // Reports the arrivals and removals that happened by now on the clock.
    void Poll();

    const std::vector<std::shared_ptr<VirtualCamera>>& Cameras() const;

    std::optional<std::string> SetupFailure() const override { return setupFailure_; }
    void SetSetupFailure(std::string why) { setupFailure_ = std::move(why); }

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
    std::optional<std::string> setupFailure_;
};

} // namespace corvane::emulation
