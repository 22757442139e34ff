/*
 * Test helpers that send control requests straight to a VirtualCamera over its own connection and
 * return its reply. Xu builds a class request addressed by unit and selector, and GetDescriptor
 * builds a standard descriptor read.
 */
#pragma once

#include "platform/usb/emulated/VirtualCamera.h"

#include <cstdint>
#include <vector>

namespace corvane::test {

using platform::usb::emulated::CameraReply;
using platform::usb::emulated::VirtualCamera;

inline constexpr std::uint8_t kSetCur = 0x01;
inline constexpr std::uint8_t kGetCur = 0x81;
inline constexpr std::uint8_t kGetLen = 0x85;
inline constexpr std::uint8_t kGetInfo = 0x86;

// A class request to a unit of the camera's VideoControl interface.
inline CameraReply Xu(VirtualCamera& camera, std::uint8_t request, std::uint8_t unit, std::uint8_t selector,
                      std::vector<std::uint8_t> data = {}, std::uint16_t length = 0)
{
    // Every request but kSetCur reads from the camera, taking the first request type and the
    // caller's length, while a write sends data with its size as the length; selector and unit
    // both go in the high bytes.
    const bool in = request != kSetCur;
    const platform::usb::emulated::SetupPacket setup{
        static_cast<std::uint8_t>(in ? 0xA1 : 0x21), request, static_cast<std::uint16_t>(selector << 8),
        static_cast<std::uint16_t>(unit << 8), static_cast<std::uint16_t>(in ? length : data.size())};
    return camera.Transfer(camera.Connection(), setup, data);
}

inline CameraReply GetDescriptor(VirtualCamera& camera, std::uint8_t type, std::uint8_t index,
                                 std::uint16_t length = 255)
{
    // The descriptor type goes in the high byte of the value and the index in the low byte, so
    // type 2 index 0 becomes 0x0200; no data is sent.
    return camera.Transfer(camera.Connection(),
                           {0x80, 0x06, static_cast<std::uint16_t>(type << 8 | index), 0, length}, {});
}

} // namespace corvane::test
