/*
 * Provides a scripted IUsbDevice for the UVC tests, plus helpers that put descriptor bytes
 * together. Tests set the public fields (descriptor bytes, interface numbers, statuses and answer
 * bytes) before handing the fake to the code under test. DeviceRequest serves descriptor reads
 * from those fields, and CreateInterface hands out a nested Interface bound to the fake. That
 * interface appends "open", "close" and one formatted line per control request to the shared log,
 * and Requests() filters the log down to the control requests so tests can compare exactly what
 * was sent.
 */
#pragma once

#include "platform/usb/IUsbDevice.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace corvane::test {

// A device that serves descriptor bytes as given, and records every request
// with the interface's open/close calls around it.
class FakeUsbDevice final : public platform::usb::IUsbDevice {
public:
    // Served for descriptor requests whose wValue high byte is 1, cut to the requested length.
    std::vector<std::uint8_t> deviceDescriptor{18, 1, 0, 2, 0xEF, 2, 1, 64, 0x0A, 0x5C, 0x01, 0x0C, 0, 1, 0, 0, 0, 1};
    std::vector<std::uint8_t> configuration;
    // When set, the full configuration read returns these bytes instead.
    std::vector<std::uint8_t> fullRead;
    // When true, a configuration read of exactly 4 bytes stalls, while reads of other lengths
    // still succeed.
    bool failFourByteHeader = false;
    // Interface numbers reported for class 14, subclass 1; clearing the list makes the device
    // report none.
    std::vector<std::uint8_t> videoControlInterfaces{0};
    platform::usb::UsbStatus createInterfaceStatus = platform::usb::kUsbSuccess;
    platform::usb::UsbStatus requestStatus = platform::usb::kUsbSuccess;
    // Bytes copied back for requests with bit 0x80 of bmRequestType set, cut to wLength.
    std::vector<std::uint8_t> answer;
    std::vector<std::string> log;
    platform::usb::UsbDeviceProperties properties{0x5C0A, 0x0C01, 0x0100, 0x01200000};

    const platform::usb::UsbDeviceProperties& Properties() const override { return properties; }

    // The high byte of wValue selects the data: 1 gives deviceDescriptor, 2 gives the
    // configuration, and anything else stalls. At most wLength bytes are copied, and wLenDone
    // reports how many.
    platform::usb::UsbStatus DeviceRequest(platform::usb::DeviceRequest& request) override
    {
        // Cleared first so a stalled request reports zero bytes done.
        request.wLenDone = 0;
        const int type = request.wValue >> 8;
        std::vector<std::uint8_t> data;
        if (type == 1) {
            data = deviceDescriptor;
        } else if (type == 2) {
            if (request.wLength == 4 && failFourByteHeader)
                return platform::usb::kUsbPipeStalled;
            // A 4-byte read returns the first 4 configuration bytes. A read longer than 10 bytes
            // takes fullRead when it is set, so a test can make the short header read and the full
            // read disagree.
            data = request.wLength > 10 && !fullRead.empty() ? fullRead : configuration;
        } else {
            return platform::usb::kUsbPipeStalled;
        }
        const std::size_t n = std::min<std::size_t>(data.size(), request.wLength);
        std::memcpy(request.pData, data.data(), n);
        request.wLenDone = static_cast<std::uint32_t>(n);
        return platform::usb::kUsbSuccess;
    }

    std::vector<std::uint8_t> FindInterfaces(std::uint8_t interfaceClass, std::uint8_t subclass) override
    {
        if (interfaceClass == 14 && subclass == 1)
            return videoControlInterfaces;
        return {};
    }

    platform::usb::UsbStatus CreateInterface(std::uint8_t number,
                                             std::unique_ptr<platform::usb::IUsbInterface>& interface) override
    {
        if (createInterfaceStatus != platform::usb::kUsbSuccess)
            return createInterfaceStatus;
        // The interface keeps a reference to this fake, so the fake must outlive every interface
        // it creates.
        interface = std::make_unique<Interface>(*this, number);
        return platform::usb::kUsbSuccess;
    }

    // The class requests seen, as "bmRequestType bRequest wValue wIndex wLength".
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> requests;
        for (const auto& entry : log) {
            if (entry != "open" && entry != "close")
                requests.push_back(entry);
        }
        return requests;
    }

private:
    class Interface final : public platform::usb::IUsbInterface {
    public:
        Interface(FakeUsbDevice& device, std::uint8_t number) : device_(device), number_(number) {}
        std::uint8_t InterfaceNumber() const override { return number_; }
        platform::usb::UsbStatus Open() override
        {
            device_.log.push_back("open");
            return platform::usb::kUsbSuccess;
        }
        platform::usb::UsbStatus Close() override
        {
            device_.log.push_back("close");
            return platform::usb::kUsbSuccess;
        }
        platform::usb::UsbStatus ControlRequest(platform::usb::DeviceRequest& request) override
        {
            char text[64];
            // Formats the type and code as two hex digits, the value and index as four, and the
            // length in decimal, as in "A1 81 0300 0405 2".
            std::snprintf(text, sizeof text, "%02X %02X %04X %04X %u", request.bmRequestType, request.bRequest,
                          request.wValue, request.wIndex, request.wLength);
            // The request is logged before the status check, so failed requests are still
            // recorded.
            device_.log.push_back(text);
            if (device_.requestStatus != platform::usb::kUsbSuccess)
                return device_.requestStatus;
            // Requests without bit 0x80 leave the buffer and wLenDone untouched.
            if (request.bmRequestType & 0x80) {
                const std::size_t n = std::min<std::size_t>(device_.answer.size(), request.wLength);
                std::memcpy(request.pData, device_.answer.data(), n);
                request.wLenDone = static_cast<std::uint32_t>(n);
            }
            return platform::usb::kUsbSuccess;
        }

    private:
        FakeUsbDevice& device_;
        std::uint8_t number_;
    };
};

// Builds a configuration descriptor from descriptors; the total length is
// filled in.
inline std::vector<std::uint8_t> Configuration(const std::vector<std::vector<std::uint8_t>>& descriptors)
{
    // Bytes 2 and 3 of the nine-byte header are patched afterwards with the total length, low byte
    // first. The header plus one nine-byte interface gives 18, 0.
    std::vector<std::uint8_t> bytes{9, 2, 0, 0, 1, 1, 0, 0x80, 50};
    for (const auto& descriptor : descriptors)
        bytes.insert(bytes.end(), descriptor.begin(), descriptor.end());
    bytes[2] = static_cast<std::uint8_t>(bytes.size());
    bytes[3] = static_cast<std::uint8_t>(bytes.size() >> 8);
    return bytes;
}

inline std::vector<std::uint8_t> InterfaceDescriptor(std::uint8_t number, std::uint8_t interfaceClass,
                                                     std::uint8_t subclass)
{
    return {9, 4, number, 0, 0, interfaceClass, subclass, 0, 0};
}

// An extension unit with the GUID bytes 0x10, 0x11, ... unless given.
inline std::vector<std::uint8_t> ExtensionUnit(std::uint8_t unitId, std::vector<std::uint8_t> controls,
                                               std::uint8_t pins = 1, std::uint8_t guidSeed = 0x10)
{
    // d[0] holds the place of the length until the end. Byte 3 is the unit id, and bytes 4 to 19
    // are seed, seed+1, ... seed+15.
    std::vector<std::uint8_t> d{0, 0x24, 6, unitId};
    for (int i = 0; i < 16; ++i)
        d.push_back(static_cast<std::uint8_t>(guidSeed + i));
    d.push_back(3); // bNumControls
    d.push_back(pins); // bNrInPins
    // Each input pin gets one byte, always 2.
    for (int i = 0; i < pins; ++i)
        d.push_back(2);
    // The control size byte, the bitmap and one trailing byte end the unit. ExtensionUnit(4,
    // {0x0C}) comes to 26 bytes.
    d.push_back(static_cast<std::uint8_t>(controls.size()));
    d.insert(d.end(), controls.begin(), controls.end());
    d.push_back(0);
    d[0] = static_cast<std::uint8_t>(d.size());
    return d;
}

} // namespace corvane::test
