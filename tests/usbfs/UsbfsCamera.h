#pragma once

#include "platform/usb/emulated/VirtualCamera.h"

#include <umockdev.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::test {

// One ioctl as the kernel saw it: the request and the errno it ended with
// (0 for success).
struct UsbfsIoctl {
    unsigned long request = 0;
    int error = 0;
};

// The kernel's side of one virtual camera under usbfs: answers the ioctls
// that libusb issues on the camera's /dev/bus/usb/BBB/DDD with the same
// camera model as the emulated backend. It keeps which driver holds each
// interface (uvcvideo, from every enumeration until detached, as on a real
// machine), which open file claimed it, and the control URBs completed and
// not yet reaped. The handler runs on umockdev's worker thread.
class UsbfsCamera {
public:
    explicit UsbfsCamera(std::shared_ptr<platform::usb::emulated::VirtualCamera> camera);
    ~UsbfsCamera();
    UsbfsCamera(const UsbfsCamera&) = delete;
    UsbfsCamera& operator=(const UsbfsCamera&) = delete;

    platform::usb::emulated::VirtualCamera& Camera() { return *camera_; }
    const std::shared_ptr<platform::usb::emulated::VirtualCamera>& SharedCamera() const { return camera_; }
    UMockdevIoctlBase* Handler() const { return handler_; }

    // The camera enumerated anew under `devnode` for the model's connection:
    // its interfaces are bound to uvcvideo; nodes of older connections answer
    // as a disconnected device does.
    void Enumerated(const std::string& devnode, std::uint64_t connection);
    // Called on the worker thread after a transfer that took the camera off
    // the bus (an unplug or a reboot).
    void OnConnectionChange(std::function<void()> callback);

    // The driver that holds an interface of the current node: "uvcvideo",
    // "usbfs" while an open file claims it, or "" for none.
    std::string Driver(std::uint8_t interface);
    std::vector<UsbfsIoctl> Ioctls();
    void ClearIoctls();
    // USBDEVFS_IOCTL disconnects and connects of the kernel driver.
    int DriverDetaches();
    int DriverAttaches();

private:
    struct Node {
        std::uint64_t connection = 0;
        std::map<std::uint8_t, std::string> drivers;
        std::map<std::uint8_t, const void*> claims;
        int detaches = 0;
        int attaches = 0;
    };

    static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    static void OnVanished(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);

    // The errno the ioctl ends with, 0 for success.
    int Handle(UMockdevIoctlClient* client, unsigned long request);
    int SubmitUrb(UMockdevIoctlClient* client, Node& node, UMockdevIoctlData* urbData,
                  std::unique_lock<std::mutex>& lock);
    int ReapUrb(UMockdevIoctlClient* client, Node* node, UMockdevIoctlData* arg);
    int Claim(Node& node, const void* client, unsigned interface);
    int Release(Node& node, const void* client, unsigned interface);
    int KernelDriverIoctl(Node& node, int interface, unsigned long code);
    bool Current(const Node& node);

    std::shared_ptr<platform::usb::emulated::VirtualCamera> camera_;
    UMockdevIoctlBase* handler_ = nullptr;
    std::vector<std::uint8_t> interfaces_;

    std::mutex mutex_;
    std::map<std::string, Node> nodes_;
    std::string currentNode_;
    std::map<const void*, std::vector<UMockdevIoctlData*>> completed_;
    std::vector<UsbfsIoctl> ioctls_;
    std::function<void()> onConnectionChange_;
};

} // namespace corvane::test
