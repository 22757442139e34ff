#pragma once

#include <cstdint>

namespace corvane::platform::usb {

// Statuses of the USB layer: 0 for success; failures of a request are in the
// 0xE000xxxx family, negative as signed 32-bit values, as the device layer
// above expects from the platform.
using UsbStatus = std::uint32_t;

inline constexpr UsbStatus kUsbSuccess = 0;
inline constexpr UsbStatus kUsbError = 0xE00002BC;
inline constexpr UsbStatus kUsbNoMemory = 0xE00002BD;
inline constexpr UsbStatus kUsbBadArgument = 0xE00002C2;
inline constexpr UsbStatus kUsbNoDevice = 0xE00002C0;
// Another updater works on the camera.
inline constexpr UsbStatus kUsbExclusiveAccess = 0xE00002C5;
inline constexpr UsbStatus kUsbUnsupported = 0xE00002C7;
inline constexpr UsbStatus kUsbIoError = 0xE00002CA;
inline constexpr UsbStatus kUsbBusy = 0xE00002D5;
inline constexpr UsbStatus kUsbTimeout = 0xE00002D6;
inline constexpr UsbStatus kUsbNotPermitted = 0xE00002E2;
inline constexpr UsbStatus kUsbOverrun = 0xE00002E8;
inline constexpr UsbStatus kUsbAborted = 0xE00002EB;
inline constexpr UsbStatus kUsbNotFound = 0xE00002F0;
inline constexpr UsbStatus kUsbPipeStalled = 0xE000404F;

} // namespace corvane::platform::usb
