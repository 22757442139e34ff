#pragma once

#include "platform/usb/IUsbDevice.h"
#include "platform/usb/UsbSubscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform::usb {

// Which attached devices a lookup asks for.
struct UsbMatch {
    std::uint16_t vendorId = 0;
    std::optional<std::uint16_t> productId;
    // Only devices with an interface of this class.
    std::optional<std::uint8_t> interfaceClass;
};

// An attached device found by a lookup, not yet opened.
class IUsbService {
public:
    virtual ~IUsbService() = default;
    virtual const UsbDeviceProperties& Properties() const = 0;
    virtual UsbStatus Open(std::unique_ptr<IUsbDevice>& device) = 0;
};

enum class UsbEvent { Arrived, Removed };
using UsbEventHandler = std::function<void(UsbEvent, const UsbDeviceProperties&)>;

// The machine's USB services.
class IUsbHost {
public:
    virtual ~IUsbHost() = default;
    // Attached devices that match, in a stable order.
    virtual std::vector<std::unique_ptr<IUsbService>> Match(const UsbMatch& match) = 0;
    // Arrivals and removals of devices with the vendor id, from now on,
    // delivered on the calling thread's run loop until the subscription goes.
    // Devices already attached are not announced.
    virtual std::unique_ptr<UsbSubscription> Subscribe(std::uint16_t vendorId, UsbEventHandler handler) = 0;
    // Why the host could not be made as asked (an emulated camera profile
    // that cannot be found or read): a run must not take that for a machine
    // without cameras.
    virtual std::optional<std::string> SetupFailure() const { return std::nullopt; }
};

} // namespace corvane::platform::usb
