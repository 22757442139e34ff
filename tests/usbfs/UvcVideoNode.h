#pragma once

#include "emulation/VirtualCamera.h"

#include <umockdev.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace corvane::test {

// One ioctl on a video node and the errno it ended with (0 for success).
struct VideoNodeIoctl {
    unsigned long request = 0;
    std::uint8_t unit = 0;
    std::uint8_t selector = 0;
    std::uint8_t query = 0;
    int error = 0;
};

// The video driver's side of a virtual camera's video node (/dev/videoN):
// answers extension-unit requests (UVCIOC_CTRL_QUERY) as
// drivers/media/usb/uvc/uvc_ctrl.c does. A unit that is no extension unit,
// or a selector its controls bitmap does not advertise, is refused with
// ENOENT without a word to the camera. The first request to a control asks
// the camera for its length and capabilities (GET_LEN, GET_INFO); after that
// a request of another size is refused with ENOBUFS, and a read or write the
// control does not offer with EBADRQC. A request the camera stalls makes the
// driver read the camera's error code, and the answer is EPIPE when it gives
// none. Once the node is unregistered (the driver let the camera go) or the
// camera has left the bus (a reboot, an unplug), every ioctl on the node
// fails with ENODEV; files open on it stay open until closed. The handler
// runs on umockdev's worker thread.
class UvcVideoNode {
public:
    // The node of the driver bound to the camera's enumeration `connection`;
    // it is dead when the camera's connection is another.
    UvcVideoNode(std::shared_ptr<emulation::VirtualCamera> camera, std::uint64_t connection);
    ~UvcVideoNode();
    UvcVideoNode(const UvcVideoNode&) = delete;
    UvcVideoNode& operator=(const UvcVideoNode&) = delete;

    UMockdevIoctlBase* Handler() const { return handler_; }
    // As video_unregister_device: the node leaves, open files see ENODEV.
    // True when no application holds the node open, so the driver's last
    // reference goes now; otherwise `released` runs when it lets go.
    bool Unregister(std::function<void()> released);
    // An application keeps a file open on the node (umockdev does not tell
    // when a file on an emulated node is closed, so a test says so).
    void HoldOpen(bool held);

    std::vector<VideoNodeIoctl> Ioctls();

private:
    struct ControlInfo {
        std::uint16_t size = 0;
        std::uint8_t info = 0;
    };

    static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    bool Alive() const;
    int Query(std::uint8_t unit, std::uint8_t selector, std::uint8_t query, std::uint16_t size,
              std::vector<std::uint8_t>& data);
    int Send(std::uint8_t unit, std::uint8_t selector, std::uint8_t query, std::vector<std::uint8_t>& data);
    bool Advertised(std::uint8_t unit, std::uint8_t selector) const;

    std::shared_ptr<emulation::VirtualCamera> camera_;
    UMockdevIoctlBase* handler_;
    std::mutex mutex_;
    const std::uint64_t connection_;
    bool registered_ = true;
    bool held_ = false;
    std::function<void()> released_;
    std::map<std::pair<std::uint8_t, std::uint8_t>, ControlInfo> controls_;
    std::vector<VideoNodeIoctl> ioctls_;
};

} // namespace corvane::test
