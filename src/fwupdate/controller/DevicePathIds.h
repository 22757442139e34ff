#pragma once

#include <optional>
#include <string>

namespace corvane::fwupdate::controller {

struct DevicePathIds {
    unsigned short vendorId;
    unsigned short productId;
};

// The USB ids in a device path ("...VID_<4 hex digits>&PID_<4 hex digits>...",
// in any case); nothing when the path holds none. An id that does not convert
// reads 0.
std::optional<DevicePathIds> FindDevicePathIds(const std::string& devicePath);

} // namespace corvane::fwupdate::controller
