// The ids in a plug-and-play device path: any text either holds none or
// yields the ids that its "VID_xxxx&PID_xxxx" part spells.
#include "fwupdate/controller/DevicePathIds.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path(reinterpret_cast<const char*>(data), size);
    const auto ids = corvane::fwupdate::controller::FindDevicePathIds(path);
    if (!ids)
        return 0;
    char spelled[32];
    std::snprintf(spelled, sizeof spelled, "VID_%04x&PID_%04x", ids->vendorId, ids->productId);
    for (std::size_t at = 0; at + 17 <= path.size(); ++at) {
        if (strncasecmp(path.c_str() + at, spelled, 17) == 0)
            return 0;
    }
    std::abort();
}
