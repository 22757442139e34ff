#pragma once

#include "emulation/EmulatedUsbHost.h"
#include "emulation/VirtualCamera.h"
#include "platform/clock/Clock.h"
#include "platform/usb/UsbHost.h"

#include <memory>
#include <utility>
#include <vector>

namespace corvane::bench {

// One virtual camera on an emulated host, installed as the process's host,
// with a virtual clock for every wait, so that only the program's own work
// takes time. Like the program's emulated cameras, it keeps no requests
// unless asked to.
class EmulatedBench {
public:
    explicit EmulatedBench(emulation::CameraProfile profile = {}, bool keepRequests = false)
        : camera_(std::make_shared<emulation::VirtualCamera>(std::move(profile))),
          host_(std::make_shared<emulation::EmulatedUsbHost>(
              std::vector<std::shared_ptr<emulation::VirtualCamera>>{camera_}))
    {
        camera_->KeepRequests(keepRequests);
    }

    emulation::VirtualCamera& Camera() { return *camera_; }
    platform::IClock::Duration Slept() const { return clock_->Slept(); }

private:
    std::shared_ptr<platform::VirtualClock> clock_ = std::make_shared<platform::VirtualClock>();
    platform::ScopedClock clockScope_{clock_};
    std::shared_ptr<emulation::VirtualCamera> camera_;
    std::shared_ptr<emulation::EmulatedUsbHost> host_;
    platform::usb::ScopedHost hostScope_{host_};
};

} // namespace corvane::bench
