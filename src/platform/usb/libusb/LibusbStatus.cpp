/*
 * Maps libusb's negative error codes onto the platform's USB status values by a fixed table
 * lookup.
 */
#include "platform/usb/libusb/LibusbStatus.h"

#include <libusb.h>

#include <array>
#include <utility>

namespace corvane::platform::usb::libusb {

UsbStatus StatusFromLibusb(int error)
{
    static constexpr std::array<std::pair<int, UsbStatus>, 12> table{{
        {LIBUSB_ERROR_IO, kUsbIoError},
        {LIBUSB_ERROR_INVALID_PARAM, kUsbBadArgument},
        {LIBUSB_ERROR_ACCESS, kUsbNotPermitted},
        {LIBUSB_ERROR_NO_DEVICE, kUsbNoDevice},
        {LIBUSB_ERROR_NOT_FOUND, kUsbNotFound},
        {LIBUSB_ERROR_BUSY, kUsbBusy},
        {LIBUSB_ERROR_TIMEOUT, kUsbTimeout},
        {LIBUSB_ERROR_OVERFLOW, kUsbOverrun},
        {LIBUSB_ERROR_PIPE, kUsbPipeStalled},
        {LIBUSB_ERROR_INTERRUPTED, kUsbAborted},
        {LIBUSB_ERROR_NO_MEM, kUsbNoMemory},
        {LIBUSB_ERROR_NOT_SUPPORTED, kUsbUnsupported},
    }};
    // Zero and positive results, such as byte counts, are success before the table is searched.
    if (error >= 0)
        return kUsbSuccess;
    for (const auto& [code, status] : table) {
        if (code == error)
            return status;
    }
    // Any code missing from the table, LIBUSB_ERROR_OTHER among them, falls to the generic error.
    return kUsbError;
}

} // namespace corvane::platform::usb::libusb
