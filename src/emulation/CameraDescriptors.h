#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::emulation {

// The camera's units on its VideoControl interface (interface 0).
inline constexpr std::uint8_t kVideoControlInterface = 0;
inline constexpr std::uint8_t kVideoStreamingInterface = 1;
inline constexpr std::uint8_t kCameraTerminalId = 1;
inline constexpr std::uint8_t kProcessingUnitId = 2;
inline constexpr std::uint8_t kOutputTerminalId = 3;
inline constexpr std::uint8_t kTestDebugUnitId = 4;
inline constexpr std::uint8_t kAitCustomUnitId = 6;
inline constexpr std::uint8_t kDeviceInfoUnitId = 8;
inline constexpr std::uint8_t kPeripheralControlUnitId = 9;

// The extension units in descriptor order.
struct ExtensionUnitDescription {
    std::uint8_t unitId;
    const char* guid;
    std::array<std::uint8_t, 3> controls;
};
extern const std::array<ExtensionUnitDescription, 4> kExtensionUnits;

inline constexpr std::uint8_t kManufacturerStringIndex = 1;
inline constexpr std::uint8_t kProductStringIndex = 2;
inline constexpr std::uint8_t kSerialStringIndex = 3;

struct DeviceDescriptorFields {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t releaseNumber = 0;
    bool hasProductName = true;
    bool hasSerialNumber = true;
};

// The video the camera offers: MJPEG formats, each with the same number of
// frame sizes. A camera with many of them has a configuration descriptor of
// several KiB.
struct StreamingFormats {
    std::uint8_t formats = 1;
    std::uint8_t frameSizes = 1;
    friend bool operator==(const StreamingFormats&, const StreamingFormats&) = default;
};

// The length of the configuration descriptor with these formats.
std::size_t ConfigurationLength(const StreamingFormats& streaming);

std::vector<std::uint8_t> DeviceDescriptor(const DeviceDescriptorFields& fields);
// The whole configuration: configuration, interface association, the
// VideoControl interface with its class-specific descriptors and interrupt
// endpoint, and the VideoStreaming interface with its formats. Formats that
// make it longer than 65535 bytes are not provided for (the profile refuses
// them).
std::vector<std::uint8_t> ConfigurationDescriptor(const StreamingFormats& streaming = {});
std::vector<std::uint8_t> LanguagesDescriptor();
// UTF-8 text as a UTF-16LE string descriptor, cut to what fits 255 bytes.
std::vector<std::uint8_t> StringDescriptor(const std::string& text);

} // namespace corvane::emulation
