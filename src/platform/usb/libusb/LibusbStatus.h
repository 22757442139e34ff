#pragma once

#include "platform/usb/UsbStatus.h"

namespace corvane::platform::usb::libusb {

// The platform status for a libusb error code (0 for success or a positive
// count).
UsbStatus StatusFromLibusb(int error);

} // namespace corvane::platform::usb::libusb
