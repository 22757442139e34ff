#pragma once

#include "emulation/VirtualCamera.h"
#include "usbfs/UvcVideoNode.h"

#include <umockdev.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

// One ioctl as the kernel saw it: the request and the errno it ended with
// (0 for success). An early reap is an empty reap while the file's transfers
// were still on their way: the harness's node always polls writable, where
// a real one lets poll wait until a transfer has completed.
struct UsbfsIoctl {
    unsigned long request = 0;
    int error = 0;
    bool early = false;
};

// How far the kernel has got with a camera that was just announced: the
// device node exists at once, the configuration is set a moment later, and
// uvcvideo binds (its probe talks to the camera) later still.
enum class EnumerationStage { Unconfigured, Configured, Bound };

// The kernel's side of one virtual camera under usbfs: answers the ioctls
// that libusb issues on the camera's /dev/bus/usb/BBB/DDD with the same
// camera model as the emulated backend, as drivers/usb/core/devio.c does.
// It keeps how far each enumeration has got, which driver holds each
// interface and which open file claimed it. Control URBs are queued when
// submitted and sent to the camera one at a time by a thread of the
// harness, so they complete later, may time out, and can be discarded while
// they wait (ending with -ENOENT). A camera that leaves the bus is not
// noticed at once: until the testbed removes its node (the hub noticing),
// submissions are accepted and end with a protocol error; then pending URBs
// end with -ESHUTDOWN and every other ioctl but a reap fails with ENODEV.
// The ioctl handler runs on umockdev's worker thread.
class UsbfsCamera {
public:
    explicit UsbfsCamera(std::shared_ptr<emulation::VirtualCamera> camera);
    ~UsbfsCamera();
    UsbfsCamera(const UsbfsCamera&) = delete;
    UsbfsCamera& operator=(const UsbfsCamera&) = delete;

    emulation::VirtualCamera& Camera() { return *camera_; }
    const std::shared_ptr<emulation::VirtualCamera>& SharedCamera() const { return camera_; }
    UMockdevIoctlBase* Handler() const { return handler_; }

    // The camera enumerated anew under `devnode` for the model's connection,
    // at `stage`; nodes of older connections answer as a disconnected
    // device does once removed.
    void Enumerated(const std::string& devnode, std::uint64_t connection, EnumerationStage stage);
    // The current node goes on to `stage`: configured, its interfaces appear
    // without a driver; bound, uvcvideo probes (see BindVideoDriver).
    void Advance(EnumerationStage stage);
    EnumerationStage Stage();
    // The hub noticed that the node's device left.
    void Removed(const std::string& devnode);
    // Called on the harness's threads after a transfer that took the camera
    // off the bus (an unplug or a reboot), and after an ioctl that made its
    // video node come or go (before the ioctl returns, as in the kernel).
    void OnChange(std::function<void()> callback);

    // The video node uvcvideo registered for the current node, if any.
    std::shared_ptr<UvcVideoNode> VideoNode();
    // Called on umockdev's worker thread after every ioctl has been answered.
    void AfterIoctl(std::function<void(const UsbfsIoctl&)> callback);

    // While held, submitted URBs wait: a camera that does not answer yet.
    void HoldTransfers(bool hold);
    // URBs submitted and not yet completed.
    std::size_t PendingTransfers();

    // The driver that holds an interface of the current node: "uvcvideo",
    // "usbfs" while an open file claims it, or "" for none.
    std::string Driver(std::uint8_t interface);
    std::vector<UsbfsIoctl> Ioctls();
    void ClearIoctls();
    // USBDEVFS_IOCTL disconnects of a kernel driver, and connects that bound
    // one.
    int DriverDetaches();
    int DriverAttaches();

private:
    struct Node {
        std::string devnode;
        std::uint64_t connection = 0;
        EnumerationStage stage = EnumerationStage::Bound;
        bool removed = false;
        std::map<std::uint8_t, std::string> drivers;
        std::map<std::uint8_t, const void*> claims;
        int detaches = 0;
        int attaches = 0;
        std::shared_ptr<UvcVideoNode> video;
    };
    struct Urb {
        UMockdevIoctlData* data = nullptr;
        UMockdevIoctlData* buffer = nullptr;
        const void* client = nullptr;
        std::string devnode;
        std::uint64_t connection = 0;
        bool cancelled = false;
        bool forgotten = false;
    };
    struct Answer {
        long result = 0;
        int error = 0;
    };

    static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    static void OnVanished(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);

    Answer Handle(UMockdevIoctlClient* client, unsigned long request, std::unique_lock<std::mutex>& lock);
    int SubmitUrb(UMockdevIoctlClient* client, const std::string& devnode, Node& node, UMockdevIoctlData* arg);
    int DiscardUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg, std::unique_lock<std::mutex>& lock);
    int ReapUrb(UMockdevIoctlClient* client, Node* node, UMockdevIoctlData* arg);
    int DisconnectClaim(Node& node, const void* client, UMockdevIoctlData* arg);
    int Claim(Node& node, const void* client, unsigned interface);
    int Release(Node& node, const void* client, unsigned interface);
    Answer KernelDriverIoctl(Node& node, int interface, unsigned long code);
    // uvcvideo probes the VideoControl interface and claims the streaming
    // interfaces; it registers a video node only when it got them all. False
    // when the interface is taken, the driver is not there yet, or the
    // camera runs its boot loader (recovery mode: no video function).
    bool BindVideoDriver(Node& node);
    // uvcvideo lets the VideoControl interface go: its video node is
    // unregistered, and the streaming interfaces are released when the
    // driver's last reference goes, that is once no application holds the
    // node open. Until then a new probe cannot claim them.
    void ReleaseVideoDriver(Node& node);
    bool HasTransfers(const void* client) const;
    void Complete(Urb urb, int status);
    void Send();
    static void Free(Urb& urb);

    std::shared_ptr<emulation::VirtualCamera> camera_;
    UMockdevIoctlBase* handler_ = nullptr;
    // Interface number to subclass (VideoControl or VideoStreaming).
    std::map<std::uint8_t, std::uint8_t> interfaces_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Node> nodes_;
    std::string currentNode_;
    std::deque<Urb> pending_;
    Urb* inFlight_ = nullptr;
    // URBs the camera has answered.
    std::uint64_t sent_ = 0;
    bool hold_ = false;
    bool stopping_ = false;
    std::map<const void*, std::vector<UMockdevIoctlData*>> completed_;
    std::vector<UsbfsIoctl> ioctls_;
    std::function<void()> onChange_;
    // Every video node registered, kept while umockdev may still call them.
    std::vector<std::shared_ptr<UvcVideoNode>> videoNodes_;
    std::function<void(const UsbfsIoctl&)> afterIoctl_;
    std::thread sender_;
};

} // namespace corvane::test
