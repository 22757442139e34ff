#pragma once

#include <cstdint>

namespace corvane::util {

struct BCDDeviceInfo {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// A USB hub as BCDReader finds it; always empty (0) on this platform.
using Handle = std::uintptr_t;

// Release numbers of attached USB devices, and the hub queries, which find
// nothing on this platform.
class BCDReader {
public:
    // Stores the release number (bcdDevice) of the first device with the ids,
    // or 0 when there is none; always true.
    static bool GetBCDDevice(const BCDDeviceInfo& device, unsigned short& bcd);
    static bool IsHubPresent(std::uint16_t vendorId, std::uint16_t productId);
    static Handle EnumerateHub(std::uint16_t vendorId, std::uint16_t productId);
    static bool EnumerateHubPorts(Handle hub, std::uint16_t vendorId, std::uint16_t productId, std::uint16_t port,
                                  unsigned short& bcd);
    static bool GetBcdFromHubPorts(Handle hub, std::uint16_t vendorId, std::uint16_t productId, unsigned short& bcd);
};

} // namespace corvane::util
