#pragma once

#include "emulation/CameraDescriptors.h"
#include "emulation/EmulatedEnvironment.h"
#include "emulation/EmulatedUsbHost.h"
#include "platform/clock/Clock.h"
#include "platform/usb/UsbHost.h"
#include "support/CameraTraffic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane::test {

using emulation::CameraProfile;
using emulation::ReceivedRequest;
using emulation::VirtualCamera;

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
        host_ = std::make_shared<emulation::EmulatedUsbHost>(std::move(cameras));
        hostScope_ = std::make_unique<platform::usb::ScopedHost>(host_);
    }

    // A profile shipped in the bundle, by name.
    static std::vector<CameraProfile> Shipped(const std::string& name)
    {
        const auto path = emulation::ResolveProfile(name);
        EXPECT_TRUE(path) << name;
        return path ? emulation::LoadProfile(*path) : std::vector<CameraProfile>{};
    }

    VirtualCamera& Camera(std::size_t index = 0) { return *host_->Cameras().at(index); }

    std::vector<ReceivedRequest> ClassRequests(std::size_t index = 0) { return test::ClassRequests(Camera(index)); }

    // The SET_CUR payloads to one control, in order.
    std::vector<Bytes> Writes(std::uint8_t unit, std::uint8_t selector, std::size_t index = 0)
    {
        return test::Writes(ClassRequests(index), unit, selector);
    }

    // The firmware data pieces received.
    std::vector<Bytes> Pieces(std::size_t index = 0) { return Writes(emulation::kAitCustomUnitId, 3, index); }

    // The virtual time spent waiting so far.
    platform::IClock::Duration Slept() const { return clock->Slept(); }

    const std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();

private:
    platform::ScopedClock clockScope_{clock};
    std::shared_ptr<emulation::EmulatedUsbHost> host_;
    std::unique_ptr<platform::usb::ScopedHost> hostScope_;
};

} // namespace corvane::test
