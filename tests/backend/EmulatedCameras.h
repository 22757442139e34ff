#pragma once

#include "platform/clock/Clock.h"
#include "platform/usb/UsbHost.h"
#include "platform/usb/emulated/CameraDescriptors.h"
#include "platform/usb/emulated/EmulatedEnvironment.h"
#include "platform/usb/emulated/EmulatedUsbHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane::test {

using platform::usb::emulated::CameraProfile;
using platform::usb::emulated::ReceivedRequest;
using platform::usb::emulated::VirtualCamera;

// Virtual cameras on an emulated USB host, installed as the process's host,
// and a virtual clock for every wait.
class EmulatedCameras {
public:
    explicit EmulatedCameras(std::vector<CameraProfile> profiles = {CameraProfile()}) { Attach(std::move(profiles)); }

    void Attach(std::vector<CameraProfile> profiles)
    {
        std::vector<std::shared_ptr<VirtualCamera>> cameras;
        for (auto& profile : profiles)
            cameras.push_back(std::make_shared<VirtualCamera>(std::move(profile)));
        hostScope_.reset();
        host_ = std::make_shared<platform::usb::emulated::EmulatedUsbHost>(std::move(cameras));
        hostScope_ = std::make_unique<platform::usb::ScopedHost>(host_);
    }

    // A profile shipped in the bundle, by name.
    static std::vector<CameraProfile> Shipped(const std::string& name)
    {
        const auto path = platform::usb::emulated::ResolveProfile(name);
        EXPECT_TRUE(path) << name;
        return path ? platform::usb::emulated::LoadProfile(*path) : std::vector<CameraProfile>{};
    }

    VirtualCamera& Camera(std::size_t index = 0) { return *host_->Cameras().at(index); }

    // The class requests (extension-unit traffic) the camera has received.
    std::vector<ReceivedRequest> ClassRequests(std::size_t index = 0)
    {
        std::vector<ReceivedRequest> requests;
        for (auto& request : Camera(index).Requests()) {
            if ((request.setup.bmRequestType & 0x60) == 0x20)
                requests.push_back(std::move(request));
        }
        return requests;
    }

    // The SET_CUR payloads to one control, in order.
    std::vector<std::vector<std::uint8_t>> Writes(std::uint8_t unit, std::uint8_t selector, std::size_t index = 0)
    {
        std::vector<std::vector<std::uint8_t>> writes;
        for (auto& request : ClassRequests(index)) {
            if (request.setup.bRequest == 0x01 && request.setup.wIndex >> 8 == unit &&
                request.setup.wValue >> 8 == selector)
                writes.push_back(std::move(request.data));
        }
        return writes;
    }

    // The firmware data pieces received.
    std::vector<std::vector<std::uint8_t>> Pieces(std::size_t index = 0)
    {
        return Writes(platform::usb::emulated::kAitCustomUnitId, 3, index);
    }

    // The virtual time spent waiting so far.
    platform::IClock::Duration Slept() const { return clock->Slept(); }

    const std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();

private:
    platform::ScopedClock clockScope_{clock};
    std::shared_ptr<platform::usb::emulated::EmulatedUsbHost> host_;
    std::unique_ptr<platform::usb::ScopedHost> hostScope_;
};

} // namespace corvane::test
