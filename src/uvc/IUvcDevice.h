#pragma once

#include "util/Result.h"
#include "util/UsbId.h"
#include "util/guid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::uvc {

// An opened camera as the update tasks see it: extension-unit controls
// addressed by the unit's GUID and a selector. No exception leaves it.
class IUvcDevice {
public:
    virtual ~IUvcDevice() = default;
    virtual util::UsbId GetUsbId() const = 0;
    // Identifies the device: its USB serial number (UTF-8).
    virtual const std::string& GetDevicePath() const = 0;
    // The product name (UTF-8).
    virtual const std::string& GetFriendlyName() const = 0;
    // Result(true) with the control's bytes in `value` (as many as the device
    // reports for the control); Result(false) for a unit the device does not
    // have; Result(code) when a request fails.
    virtual util::Result GetXuControl(const util::guid& extensionUnit, std::uint8_t selector,
                                      std::vector<std::uint8_t>& value) = 0;
    virtual util::Result SetXuControl(const util::guid& extensionUnit, std::uint8_t selector,
                                      const std::vector<std::uint8_t>& value) = 0;
};

} // namespace corvane::uvc
