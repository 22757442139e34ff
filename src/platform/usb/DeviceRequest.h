#pragma once

#include <cstdint>

namespace corvane::platform::usb {

// One control request on endpoint 0: the setup packet, the data stage and,
// after the transfer, the number of bytes moved.
struct DeviceRequest {
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;
    void* pData = nullptr;
    std::uint32_t wLenDone = 0;
};

inline constexpr std::uint8_t kRequestDirectionIn = 0x80;
inline constexpr std::uint8_t kRequestStandardDeviceIn = 0x80;
inline constexpr std::uint8_t kRequestGetStatus = 0x00;
inline constexpr std::uint8_t kRequestSetConfiguration = 0x09;
inline constexpr std::uint8_t kRequestSetInterface = 0x0B;
inline constexpr std::uint8_t kRequestGetDescriptor = 0x06;

inline constexpr std::uint8_t kDescriptorDevice = 0x01;
inline constexpr std::uint8_t kDescriptorConfiguration = 0x02;
inline constexpr std::uint8_t kDescriptorString = 0x03;
inline constexpr std::uint8_t kDescriptorInterface = 0x04;
inline constexpr std::uint8_t kDescriptorEndpoint = 0x05;

// The video class's requests to a unit's control on the VideoControl
// interface: their request types and codes.
inline constexpr std::uint8_t kRequestClassInterfaceOut = 0x21;
inline constexpr std::uint8_t kRequestClassInterfaceIn = 0xA1;
inline constexpr std::uint8_t kVideoSetCur = 0x01;
inline constexpr std::uint8_t kVideoGetCur = 0x81;
inline constexpr std::uint8_t kVideoGetMin = 0x82;
inline constexpr std::uint8_t kVideoGetMax = 0x83;
inline constexpr std::uint8_t kVideoGetRes = 0x84;
inline constexpr std::uint8_t kVideoGetLen = 0x85;
inline constexpr std::uint8_t kVideoGetInfo = 0x86;
inline constexpr std::uint8_t kVideoGetDef = 0x87;

inline constexpr std::uint8_t kClassAudio = 0x01;
inline constexpr std::uint8_t kClassVideo = 0x0E;
inline constexpr std::uint8_t kSubclassVideoControl = 0x01;
inline constexpr std::uint8_t kSubclassVideoStreaming = 0x02;

} // namespace corvane::platform::usb
