#pragma once

#include "usbfs/UsbfsCamera.h"

#include <umockdev.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

// A umockdev testbed with virtual cameras on it, seen by libusb as real USB
// devices: each camera has a sysfs device (descriptors, bus and device
// numbers) below a root hub and any hubs its ports name, a device node
// whose ioctls its UsbfsCamera answers, and uevents when it comes and goes.
// The testbed follows the cameras as a kernel does: one that reboots or is
// unplugged is noticed by its hub a moment later (kHubNotice), when it
// leaves sysfs; it comes back under a new device number and goes through
// enumeration (see EnumerationStage) at the pace set here. A camera's first
// appearance on the testbed is complete at once, as for a camera plugged in
// long before. While uvcvideo has a video node registered for a camera, the
// camera's VideoControl interface has a video4linux device in sysfs (index
// 0, /dev/videoN) whose ioctls the node's UvcVideoNode answers; it goes
// when the driver lets the camera go or the camera leaves.
// Only works in a process under umockdev's preload (umockdev-wrapper).
class UsbfsTestbed {
public:
    // Real time, as the kernel's hub thread and uvcvideo's probe take it.
    static constexpr std::chrono::milliseconds kHubNotice{20};
    struct EnumerationPace {
        // From the announcement until the configuration is set.
        std::chrono::milliseconds configure{5};
        // From then until uvcvideo has bound.
        std::chrono::milliseconds bind{20};
    };

    UsbfsTestbed();
    ~UsbfsTestbed();
    UsbfsTestbed(const UsbfsTestbed&) = delete;
    UsbfsTestbed& operator=(const UsbfsTestbed&) = delete;

    // Whether this process sees the testbed, that is runs under umockdev's
    // preload.
    bool Active() const;

    // Adds the camera; it appears in sysfs at once if it is attached.
    UsbfsCamera& Add(std::shared_ptr<emulation::VirtualCamera> camera);
    // Brings sysfs in line with the cameras now (the testbed also does so on
    // its own thread).
    void Sync();
    // Without a pace, a camera that comes back stays unconfigured until it
    // is advanced by hand.
    void SetEnumerationPace(std::optional<EnumerationPace> pace);
    void Advance(UsbfsCamera& camera, EnumerationStage stage);
    // How long after a camera left its hub notices (kHubNotice unless set);
    // without a delay, never: its node stays, and its transfers end with
    // protocol errors.
    void SetHubNotice(std::optional<std::chrono::milliseconds> delay);

    std::vector<UsbfsCamera*> Cameras();

    // The testbed's root, for UMOCKDEV_DIR of a child process.
    std::string RootDir() const;
    // The device node of the camera's current enumeration ("" when away).
    std::string DeviceNode(const UsbfsCamera& camera);
    // Its video node in /dev ("" when it has none).
    std::string VideoNode(const UsbfsCamera& camera);
    // Whether sysfs shows the camera as it is now: attached, enumerated under
    // its present connection and bound to its driver. A camera that has just
    // left (a reboot) still has its node and stage until its hub notices, so
    // those alone do not tell that it came back.
    bool IsBound(UsbfsCamera& camera);

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Entry {
        std::unique_ptr<UsbfsCamera> adapter;
        std::uint64_t connection = 0;
        std::string syspath;
        std::string devnode;
        bool appeared = false;
        TimePoint plugged;
        std::optional<TimePoint> gone;
        std::shared_ptr<UvcVideoNode> video;
        std::string videoSyspath;
        std::string videoNode;
    };

    void SyncLocked();
    void Plug(Entry& entry, std::uint64_t connection);
    void Unplug(Entry& entry);
    void AdvanceLocked(Entry& entry, EnumerationStage stage);
    // Adds or removes the camera's video4linux device to match uvcvideo.
    void SyncVideo(Entry& entry);
    void RemoveVideo(Entry& entry);
    std::string EnsureHubs(std::uint8_t bus, const std::vector<std::uint8_t>& ports);
    std::string AddUsbDevice(const std::string& parent, const std::string& name, std::uint8_t bus,
                             const std::vector<std::uint8_t>& ports, const std::vector<std::uint8_t>& descriptors,
                             Entry* camera, EnumerationStage stage);

    UMockdevTestbed* testbed_ = nullptr;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::set<std::string> hubs_;
    std::map<std::uint8_t, int> nextDeviceNumber_;
    int nextVideoNumber_ = 0;
    std::optional<EnumerationPace> pace_ = EnumerationPace{};
    std::optional<std::chrono::milliseconds> hubNotice_ = kHubNotice;

    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace corvane::test
