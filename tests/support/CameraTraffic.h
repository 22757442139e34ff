#pragma once

#include "emulation/CameraDescriptors.h"
#include "emulation/VirtualCamera.h"
#include "platform/usb/DeviceRequest.h"

#include <cstdint>
#include <vector>

// The words tests use for the camera's traffic: the class requests, the
// firmware transfer's commands, and filters over the requests a virtual
// camera received. What the updater calls the camera and its units is in
// CameraUnits.h.
namespace corvane::test {

using Bytes = std::vector<std::uint8_t>;

// The class requests tests send.
inline constexpr std::uint8_t kSetCur = platform::usb::kVideoSetCur;
inline constexpr std::uint8_t kGetCur = platform::usb::kVideoGetCur;
inline constexpr std::uint8_t kGetLen = platform::usb::kVideoGetLen;
inline constexpr std::uint8_t kGetInfo = platform::usb::kVideoGetInfo;

// A class request to a unit of the camera's VideoControl interface, straight
// to the virtual camera.
inline emulation::CameraReply Xu(emulation::VirtualCamera& camera, std::uint8_t request, std::uint8_t unit,
                                 std::uint8_t selector, Bytes data = {}, std::uint16_t length = 0)
{
    const bool in = request != kSetCur;
    const emulation::SetupPacket setup{
        in ? platform::usb::kRequestClassInterfaceIn : platform::usb::kRequestClassInterfaceOut, request,
        static_cast<std::uint16_t>(selector << 8), static_cast<std::uint16_t>(unit << 8),
        static_cast<std::uint16_t>(in ? length : data.size())};
    return camera.Transfer(camera.Connection(), setup, data);
}

// A SET_CUR to a unit's control, as the updater sends it through the
// VideoControl interface; `data` must outlive the request.
inline platform::usb::DeviceRequest SetCurRequest(std::uint8_t unit, std::uint8_t selector, Bytes& data)
{
    return {platform::usb::kRequestClassInterfaceOut,
            kSetCur,
            static_cast<std::uint16_t>(selector << 8),
            static_cast<std::uint16_t>(unit << 8),
            static_cast<std::uint16_t>(data.size()),
            data.data(),
            0};
}

// A standard GET_DESCRIPTOR, straight to the virtual camera.
inline emulation::CameraReply GetDescriptor(emulation::VirtualCamera& camera, std::uint8_t type, std::uint8_t index,
                                            std::uint16_t length = 255)
{
    return camera.Transfer(camera.Connection(),
                           {platform::usb::kRequestStandardDeviceIn, platform::usb::kRequestGetDescriptor,
                            static_cast<std::uint16_t>(type << 8 | index), 0, length},
                           {});
}

// The firmware transfer's commands and the reboot, as the camera takes them.
inline const Bytes kInitiate{1, 0, 0, 1, 0, 0, 0, 0};
inline const Bytes kFinalize{1, 1, 0, 0, 0, 0, 0, 0};
inline const Bytes kReboot{1, 0, 0, 0};

// The class requests (extension-unit traffic) the camera has received.
inline std::vector<emulation::ReceivedRequest> ClassRequests(emulation::VirtualCamera& camera)
{
    std::vector<emulation::ReceivedRequest> requests;
    for (auto& request : camera.Requests()) {
        if ((request.setup.bmRequestType & 0x60) == 0x20)
            requests.push_back(std::move(request));
    }
    return requests;
}

// The class requests received since the last call, which forgets them.
inline std::vector<emulation::ReceivedRequest> TakeClassRequests(emulation::VirtualCamera& camera)
{
    auto requests = ClassRequests(camera);
    camera.ClearRequests();
    return requests;
}

// The writes (SET_CUR) the camera received to one control of one unit, in
// order, and only those.
inline std::vector<Bytes> Writes(const std::vector<emulation::ReceivedRequest>& requests, std::uint8_t unit,
                                 std::uint8_t selector)
{
    std::vector<Bytes> writes;
    for (const auto& request : requests) {
        if (request.setup.bmRequestType == platform::usb::kRequestClassInterfaceOut &&
            request.setup.bRequest == kSetCur && request.setup.wValue >> 8 == selector &&
            request.setup.wIndex >> 8 == unit)
            writes.push_back(request.data);
    }
    return writes;
}

} // namespace corvane::test
