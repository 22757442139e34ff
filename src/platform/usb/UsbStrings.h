#pragma once

#include "platform/usb/IUsbDevice.h"

#include <optional>
#include <string>

namespace corvane::platform::usb {

// The texts a device names in its device descriptor, read with standard
// GET_DESCRIPTOR requests; absent when the device names none or the read
// fails.
struct UsbDeviceStrings {
    std::optional<std::string> serialNumber;
    std::optional<std::string> productName;
};

UsbDeviceStrings ReadDeviceStrings(IUsbDevice& device);

// Converts the UTF-16LE text of a string descriptor (header included) to
// UTF-8; unpaired surrogates become U+FFFD.
std::string DecodeStringDescriptor(const std::uint8_t* data, std::size_t length);

} // namespace corvane::platform::usb
