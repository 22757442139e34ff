#pragma once

#include "util/UsbId.h"

namespace corvane::uvc {

class DeviceEnumerator {
public:
    // Looks for the first device with the id and an interface of the type's
    // class (audio for Audio, video otherwise) and counts it when it can be
    // opened: the count is 0 or 1. True when the count exceeds the threshold.
    static bool DetectMultipleDevice(const util::UsbId& id, util::DeviceType type, int threshold);
};

} // namespace corvane::uvc
