#pragma once

#include "util/UsbId.h"
#include "uvc/IUvcDevice.h"

#include <memory>

namespace corvane::uvc {

class UvcDeviceFactory {
public:
    // The first device with the id, opened; empty when none could be opened.
    std::unique_ptr<IUvcDevice> CreateUvcDevice(const util::UsbId& id) const;
    // Audio and Video: the single-match lookup of DeviceEnumerator; any other
    // type: the count of all devices with the id.
    bool DetectMultipleDevice(const util::UsbId& id, util::DeviceType type, int threshold) const;
};

} // namespace corvane::uvc
