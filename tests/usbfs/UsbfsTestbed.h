#pragma once

#include "usbfs/UsbfsCamera.h"

#include <umockdev.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

// A umockdev testbed with virtual cameras on it, seen by libusb as real USB
// devices: each camera has a sysfs device (descriptors, bus and device
// numbers) below a root hub and any hubs its ports name, a device node
// whose ioctls its UsbfsCamera answers, and uevents when it comes and goes.
// The testbed follows the cameras: one that reboots or is unplugged leaves
// sysfs, and comes back under a new device number.
// Only works in a process under umockdev's preload (umockdev-wrapper).
class UsbfsTestbed {
public:
    UsbfsTestbed();
    ~UsbfsTestbed();
    UsbfsTestbed(const UsbfsTestbed&) = delete;
    UsbfsTestbed& operator=(const UsbfsTestbed&) = delete;

    // Whether this process sees the testbed, that is runs under umockdev's
    // preload.
    bool Active() const;

    // Adds the camera; it appears in sysfs at once if it is attached.
    UsbfsCamera& Add(std::shared_ptr<platform::usb::emulated::VirtualCamera> camera);
    // Brings sysfs in line with the cameras now (the testbed also does so on
    // its own thread).
    void Sync();

    std::vector<UsbfsCamera*> Cameras();

    // The testbed's root, for UMOCKDEV_DIR of a child process.
    std::string RootDir() const;
    // The device node of the camera's current enumeration ("" when away).
    std::string DeviceNode(const UsbfsCamera& camera);

private:
    struct Entry {
        std::unique_ptr<UsbfsCamera> adapter;
        std::uint64_t connection = 0;
        std::string syspath;
        std::string devnode;
    };

    void SyncLocked();
    void Plug(Entry& entry, std::uint64_t connection);
    void Unplug(Entry& entry);
    std::string EnsureHubs(std::uint8_t bus, const std::vector<std::uint8_t>& ports);
    std::string AddUsbDevice(const std::string& parent, const std::string& name, std::uint8_t bus,
                             const std::vector<std::uint8_t>& ports, const std::vector<std::uint8_t>& descriptors,
                             Entry* camera);

    UMockdevTestbed* testbed_ = nullptr;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::set<std::string> hubs_;
    std::map<std::uint8_t, int> nextDeviceNumber_;

    std::condition_variable wake_;
    bool stopping_ = false;
    bool syncRequested_ = false;
    std::thread thread_;
};

} // namespace corvane::test
