#pragma once

#include "platform/usb/DeviceRequest.h"
#include "platform/usb/UsbStatus.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane::platform::usb {

// What the platform knows about an attached device without talking to it.
struct UsbDeviceProperties {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t releaseNumber = 0;
    // The bus number in the top byte, then one nibble per port from the root.
    std::uint32_t locationId = 0;
};

// One interface of an opened device. Requests go to endpoint 0 on behalf of
// the interface, between Open and Close.
class IUsbInterface {
public:
    virtual ~IUsbInterface() = default;
    virtual std::uint8_t InterfaceNumber() const = 0;
    virtual UsbStatus Open() = 0;
    virtual UsbStatus Close() = 0;
    virtual UsbStatus ControlRequest(DeviceRequest& request) = 0;
};

// An opened device. Closed when the object goes; interfaces made from it
// must go before it.
class IUsbDevice {
public:
    virtual ~IUsbDevice() = default;
    virtual const UsbDeviceProperties& Properties() const = 0;
    // A standard request to the device on endpoint 0.
    virtual UsbStatus DeviceRequest(usb::DeviceRequest& request) = 0;
    // Numbers of the interfaces of the active configuration with that class
    // and subclass, in descriptor order.
    virtual std::vector<std::uint8_t> FindInterfaces(std::uint8_t interfaceClass, std::uint8_t subclass) = 0;
    virtual UsbStatus CreateInterface(std::uint8_t number, std::unique_ptr<IUsbInterface>& interface) = 0;
};

} // namespace corvane::platform::usb
