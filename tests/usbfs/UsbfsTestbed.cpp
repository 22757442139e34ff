/*
 * Mirrors each virtual camera into a umockdev testbed as a kernel would. SyncLocked compares each
 * camera's live connection with the one recorded in its Entry, and Plug, Unplug, AdvanceLocked and
 * SyncVideo add, remove or update sysfs devices, device nodes and uevents to match. Plug builds
 * the hub chain from the camera's location through EnsureHubs, then AddUsbDevice attaches the
 * camera's ioctl handler and adds the device from one text description. All state in entries_,
 * hubs_ and the number counters is guarded by mutex_; public methods, camera change callbacks and
 * a background thread all sync under it, and the private helpers expect it held.
 */
#include "usbfs/UsbfsTestbed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace corvane::test {

namespace {

// Sysfs has to catch up with a camera that comes back after a reboot on the
// clock; the model is asked this often.
constexpr auto kSyncInterval = std::chrono::milliseconds(5);

// A high-speed hub with one interface and its status endpoint.
const std::vector<std::uint8_t> kHubDescriptors{0x12, 0x01, 0x00, 0x02, 0x09, 0x00, 0x01, 0x40, 0x6B, 0x1D, 0x02,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x09, 0x02, 0x19, 0x00,
                                                0x01, 0x01, 0x00, 0xE0, 0x00, 0x09, 0x04, 0x00, 0x00, 0x01, 0x09,
                                                0x00, 0x00, 0x00, 0x07, 0x05, 0x81, 0x03, 0x04, 0x00, 0x0C};

// Two uppercase hex digits per byte with no separators, e.g. {0x12, 0x01} gives "1201"; the buffer
// has room for the two digits and snprintf's terminator.
std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    char digits[3];
    for (auto byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

// A sysfs attribute as the kernel shows it: the value and a newline (an
// escaped one in umockdev's description).
std::string Attribute(const std::string& name, const std::string& value)
{
    return "A: " + name + "=" + value + "\\n\n";
}

// Four lowercase hex digits, zero-padded, as sysfs shows IDs, e.g. 0x0abc gives "0abc".
std::string Hex4(std::uint16_t value)
{
    char text[5];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// A string descriptor in US English, read as the kernel does when the
// device enumerates; nothing for index 0 or a camera that stalls it.
std::optional<std::string> ReadString(emulation::VirtualCamera& camera, std::uint64_t connection, std::uint8_t index)
{
    if (index == 0)
        return std::nullopt;
    // wValue puts string descriptor type 3 in the high byte and the index in the low byte; wLength
    // 255 asks for the longest answer.
    const emulation::SetupPacket setup{0x80, 0x06, static_cast<std::uint16_t>(0x0300 | index), 0x0409, 255};
    const auto reply = camera.Transfer(connection, setup, {});
    if (reply.kind != emulation::CameraReply::Kind::Data || reply.data.size() < 2)
        return std::nullopt;
    std::string text;
    // Bytes from offset 2 are UTF-16LE pairs up to bLength (byte 0) or the reply's size, whichever
    // is less; a pair whose high byte is 0 and low byte is ASCII becomes that character, any other
    // becomes '?'. E.g. {6, 3, 'A', 0, 'B', 0} gives "AB".
    for (std::size_t at = 2; at + 1 < std::min<std::size_t>(reply.data.size(), reply.data[0]); at += 2)
        text += reply.data[at + 1] == 0 && reply.data[at] < 0x80 ? static_cast<char>(reply.data[at]) : '?';
    return text;
}

// Joins the first `count` ports with dots, e.g. ports {4, 2} with count 2 give "4.2" and count 1
// gives "4".
std::string PortPath(const std::vector<std::uint8_t>& ports, std::size_t count)
{
    std::string path;
    for (std::size_t i = 0; i < count; ++i)
        path += (i ? "." : "") + std::to_string(ports[i]);
    return path;
}

} // namespace

UsbfsTestbed::UsbfsTestbed() : testbed_(umockdev_testbed_new())
{
    // Polls every kSyncInterval so paced enumeration stages and hub-notice delays take effect
    // without a caller; the wait wakes early only when the destructor sets stopping_.
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, kSyncInterval, [this] { return stopping_; });
            if (!stopping_)
                SyncLocked();
        }
    });
}

// The thread is joined before the testbed is released, so no sync can run against a freed testbed.
UsbfsTestbed::~UsbfsTestbed()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    g_object_unref(testbed_);
}

// The adapter lives in a heap Entry that is never erased here, so the returned reference stays
// valid across later Adds that grow entries_.
UsbfsCamera& UsbfsTestbed::Add(std::shared_ptr<emulation::VirtualCamera> camera)
{
    auto entry = std::make_unique<Entry>();
    entry->adapter = std::make_unique<UsbfsCamera>(std::move(camera));
    // At once, so that a hub that notices without delay does so before the
    // transfer that took the camera off the bus ends.
    entry->adapter->OnChange([this] {
        std::lock_guard lock(mutex_);
        SyncLocked();
    });
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    // Syncs at once, so a camera that is attached when added is in sysfs when Add returns.
    SyncLocked();
    return *entries_.back()->adapter;
}

bool UsbfsTestbed::Active() const
{
    // umockdev answers this from what the preload shows of a testbed.
    return umockdev_in_mock_environment();
}

void UsbfsTestbed::Sync()
{
    std::lock_guard lock(mutex_);
    SyncLocked();
}

void UsbfsTestbed::SetEnumerationPace(std::optional<EnumerationPace> pace)
{
    std::lock_guard lock(mutex_);
    pace_ = pace;
}

void UsbfsTestbed::Advance(UsbfsCamera& camera, EnumerationStage stage)
{
    std::lock_guard lock(mutex_);
    for (auto& entry : entries_) {
        // Only a camera that is currently in sysfs (a recorded connection) is advanced; one that
        // is away is left alone.
        if (entry->adapter.get() == &camera && entry->connection != 0)
            AdvanceLocked(*entry, stage);
    }
}

void UsbfsTestbed::SetHubNotice(std::optional<std::chrono::milliseconds> delay)
{
    std::lock_guard lock(mutex_);
    hubNotice_ = delay;
    // Syncing right away lets a shorter delay unplug a camera whose departure has already
    // outlasted it.
    SyncLocked();
}

void UsbfsTestbed::AdvanceLocked(Entry& entry, EnumerationStage stage)
{
    // Both Configured and Bound mean a configuration is set, so the attribute gets the value that
    // AddUsbDevice writes for a configured device.
    if (stage != EnumerationStage::Unconfigured)
        umockdev_testbed_set_attribute(testbed_, entry.syspath.c_str(), "bConfigurationValue", "1\n");
    entry.adapter->Advance(stage);
    // The new stage can make uvcvideo register or drop a video node, which sysfs then follows.
    SyncVideo(entry);
}

std::vector<UsbfsCamera*> UsbfsTestbed::Cameras()
{
    std::lock_guard lock(mutex_);
    std::vector<UsbfsCamera*> cameras;
    for (const auto& entry : entries_)
        cameras.push_back(entry->adapter.get());
    return cameras;
}

std::string UsbfsTestbed::RootDir() const
{
    // The testbed returns a newly allocated string, copied here before it is freed.
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    std::string text = root;
    g_free(root);
    return text;
}

std::string UsbfsTestbed::DeviceNode(const UsbfsCamera& camera)
{
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry->adapter.get() == &camera)
            return entry->devnode;
    }
    // Also "" for a camera that was never added.
    return "";
}

std::string UsbfsTestbed::VideoNode(const UsbfsCamera& camera)
{
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry->adapter.get() == &camera)
            return entry->videoNode;
    }
    return "";
}

bool UsbfsTestbed::IsBound(UsbfsCamera& camera)
{
    std::lock_guard lock(mutex_);
    // Syncs first so a camera whose hub notice or pace has just come due is judged on the current
    // sysfs.
    SyncLocked();
    for (const auto& entry : entries_) {
        if (entry->adapter.get() != &camera)
            continue;
        const std::uint64_t connection = camera.Camera().Connection();
        // Comparing the camera's live connection with the one sysfs was built for rejects a camera
        // that left and came back but has not yet been replugged under its new connection.
        return connection != 0 && connection == entry->connection && !entry->devnode.empty() &&
               camera.Stage() == EnumerationStage::Bound;
    }
    return false;
}

void UsbfsTestbed::SyncVideo(Entry& entry)
{
    const auto video = entry.adapter->VideoNode();
    // The same node (or none both times) needs nothing; any other change first drops the old
    // video4linux device.
    if (video == entry.video)
        return;
    RemoveVideo(entry);
    if (!video)
        return;
    // Numbered in the order the nodes come; the kernel takes the lowest
    // free minor, which nothing here depends on.
    const std::string name = "video" + std::to_string(nextVideoNumber_++);
    const std::string devicePath = "/dev/" + name;
    GError* error = nullptr;
    // The ioctl handler is attached before the device is described, so it is in place by the time
    // the device is announced.
    if (!umockdev_testbed_attach_ioctl(testbed_, devicePath.c_str(), video->Handler(), &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev: cannot attach to " + devicePath + ": " + message);
    }
    // E.g. syspath "/sys/devices/platform/corva-hcd.1/usb1/1-4.2" gives usbName "1-4.2" and
    // devpath "/devices/platform/corva-hcd.1/usb1/1-4.2/1-4.2:1.<VideoControl
    // interface>/video4linux/video0"; substr(4) strips "/sys".
    const std::string usbName = entry.syspath.substr(entry.syspath.rfind('/') + 1);
    const std::string devpath = entry.syspath.substr(4) + "/" + usbName + ":1." +
                                std::to_string(emulation::kVideoControlInterface) + "/video4linux/" + name;
    std::string text = "P: " + devpath + "\n";
    text += "N: " + name + "\n";
    text += "E: DEVNAME=" + devicePath + "\n";
    text += "E: SUBSYSTEM=video4linux\n";
    text += "E: MAJOR=81\n";
    // The minor equals N of /dev/videoN; the counter was already incremented, hence the minus one.
    // Numbers are never reused.
    text += "E: MINOR=" + std::to_string(nextVideoNumber_ - 1) + "\n";
    text += Attribute("index", "0");
    text += Attribute("dev", "81:" + std::to_string(nextVideoNumber_ - 1));
    if (!umockdev_testbed_add_from_string(testbed_, text.c_str(), &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev: cannot add " + devpath + ": " + message);
    }
    entry.video = video;
    entry.videoSyspath = "/sys" + devpath;
    entry.videoNode = devicePath;
}

void UsbfsTestbed::RemoveVideo(Entry& entry)
{
    if (!entry.video)
        return;
    // The remove uevent is sent while the device is still in the testbed, and only then is the
    // device dropped.
    umockdev_testbed_uevent(testbed_, entry.videoSyspath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, entry.videoSyspath.c_str());
    entry.video.reset();
    entry.videoSyspath.clear();
    entry.videoNode.clear();
}

void UsbfsTestbed::SyncLocked()
{
    // One timestamp for the whole pass, so every entry is judged against the same instant.
    const auto now = std::chrono::steady_clock::now();
    for (auto& entry : entries_) {
        const std::uint64_t connection = entry->adapter->Camera().Connection();
        if (connection == entry->connection) {
            // Pacing counts from Plug: with configure 5 ms and bind 20 ms, a sync at 10 ms
            // configures and one at 25 ms binds. `stage` is read once, so a sync already past both
            // deadlines advances through Configured and Bound in the same pass.
            if (connection != 0 && pace_) {
                const auto stage = entry->adapter->Stage();
                if (stage == EnumerationStage::Unconfigured && now >= entry->plugged + pace_->configure)
                    AdvanceLocked(*entry, EnumerationStage::Configured);
                if (stage != EnumerationStage::Bound && now >= entry->plugged + pace_->configure + pace_->bind)
                    AdvanceLocked(*entry, EnumerationStage::Bound);
            }
            if (connection != 0)
                SyncVideo(*entry);
            continue;
        }
        // The recorded connection differs from the live one, so the camera left, came back under a
        // new connection, or both.
        if (entry->connection != 0) {
            // The hub notices a camera that left a moment later; one that
            // is back already was noticed on the way.
            if (!entry->gone)
                entry->gone = now;
            // A camera still away waits out the hub-notice delay from the first time it was seen
            // gone, and forever without a delay; a camera already back under a new connection is
            // unplugged at once. E.g. with 20 ms, a camera that drops at t stays until a sync at
            // or after t + 20 ms.
            if (connection == 0 && (!hubNotice_ || now < *entry->gone + *hubNotice_))
                continue;
            Unplug(*entry);
        }
        // Also reached for a camera never plugged before, which appears with its current
        // connection.
        if (connection != 0) {
            Plug(*entry, connection);
            SyncVideo(*entry);
        }
    }
}

void UsbfsTestbed::Plug(Entry& entry, std::uint64_t connection)
{
    auto& camera = entry.adapter->Camera();
    const auto properties = camera.Properties();
    // The location's top byte is the bus and each following nibble a port, up to the first zero.
    // E.g. 0x01420000 gives bus 1 and ports {4, 2}: hubs for port 4 come from EnsureHubs and the
    // camera is named "1-4.2".
    const auto bus = static_cast<std::uint8_t>(properties.locationId >> 24);
    std::vector<std::uint8_t> ports;
    for (int shift = 20; shift >= 0; shift -= 4) {
        const auto port = static_cast<std::uint8_t>((properties.locationId >> shift) & 0x0F);
        if (port == 0)
            break;
        ports.push_back(port);
    }
    if (ports.empty())
        throw std::invalid_argument("a camera on the testbed needs a port");
    // All ports but the last name hubs; the last is the camera's own port on its parent.
    const std::string parent = EnsureHubs(bus, std::vector<std::uint8_t>(ports.begin(), ports.end() - 1));
    auto descriptors = camera.DeviceDescriptor();
    const auto configuration = camera.ConfigurationDescriptor();
    descriptors.insert(descriptors.end(), configuration.begin(), configuration.end());
    // Set before AddUsbDevice, which passes this connection to the adapter and to the string
    // descriptor reads.
    entry.connection = connection;
    entry.plugged = std::chrono::steady_clock::now();
    // The first appearance is already bound, like a camera plugged in long before; each later one
    // starts unconfigured and waits for the pace or Advance.
    const auto stage = entry.appeared ? EnumerationStage::Unconfigured : EnumerationStage::Bound;
    entry.appeared = true;
    entry.syspath = AddUsbDevice(parent, std::to_string(bus) + "-" + PortPath(ports, ports.size()), bus, ports,
                                 descriptors, &entry, stage);
}

void UsbfsTestbed::Unplug(Entry& entry)
{
    // The adapter is told while devnode still holds the node being removed.
    entry.adapter->Removed(entry.devnode);
    // The video4linux child goes before its USB parent.
    RemoveVideo(entry);
    entry.gone.reset();
    umockdev_testbed_uevent(testbed_, entry.syspath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, entry.syspath.c_str());
    entry.connection = 0;
    entry.syspath.clear();
    entry.devnode.clear();
}

std::string UsbfsTestbed::EnsureHubs(std::uint8_t bus, const std::vector<std::uint8_t>& ports)
{
    // Each bus has its own root hub; a root created for the first time restarts the bus's device
    // numbers at 1, so the root gets device number 1.
    std::string path = "/devices/platform/corva-hcd." + std::to_string(bus);
    const std::string root = "usb" + std::to_string(bus);
    if (!hubs_.count(path + "/" + root)) {
        nextDeviceNumber_[bus] = 1;
        AddUsbDevice(path, root, bus, {}, kHubDescriptors, nullptr, EnumerationStage::Bound);
        hubs_.insert(path + "/" + root);
    }
    path += "/" + root;
    for (std::size_t depth = 1; depth <= ports.size(); ++depth) {
        const std::string name = std::to_string(bus) + "-" + PortPath(ports, depth);
        // Hubs are remembered by full devpath and created once; cameras that share a chain reuse
        // it. E.g. bus 1 and ports {4} return "/devices/platform/corva-hcd.1/usb1/1-4".
        if (!hubs_.count(path + "/" + name)) {
            AddUsbDevice(path, name, bus, std::vector<std::uint8_t>(ports.begin(), ports.begin() + depth),
                         kHubDescriptors, nullptr, EnumerationStage::Bound);
            hubs_.insert(path + "/" + name);
        }
        path += "/" + name;
    }
    return path;
}

std::string UsbfsTestbed::AddUsbDevice(const std::string& parent, const std::string& name, std::uint8_t bus,
                                       const std::vector<std::uint8_t>& ports,
                                       const std::vector<std::uint8_t>& descriptors, Entry* camera,
                                       EnumerationStage stage)
{
    // Device numbers only grow per bus, so a camera that returns gets a new node, as the kernel
    // gives it.
    const int number = nextDeviceNumber_[bus]++;
    char node[32];
    // E.g. bus 1 and number 5 give "bus/usb/001/005".
    std::snprintf(node, sizeof node, "bus/usb/%03d/%03d", bus, number);
    const std::string devpath = parent + "/" + name;
    const std::string devicePath = "/dev/" + std::string(node);
    if (camera) {
        // The handler is in place before the device is announced.
        camera->adapter->Enumerated(devicePath, camera->connection, stage);
        GError* error = nullptr;
        if (!umockdev_testbed_attach_ioctl(testbed_, devicePath.c_str(), camera->adapter->Handler(), &error)) {
            const std::string message = error ? error->message : "unknown error";
            g_clear_error(&error);
            throw std::runtime_error("umockdev: cannot attach to " + devicePath + ": " + message);
        }
        camera->devnode = devicePath;
    }
    // One description, so that the uevent comes after the attributes that
    // libusb reads when it hears of the device.
    std::string text = "P: " + devpath + "\n";
    text += "N: " + std::string(node) + "\n";
    text += "E: DEVNAME=" + devicePath + "\n";
    text += "E: DEVTYPE=usb_device\n";
    text += "E: SUBSYSTEM=usb\n";
    text += "E: DRIVER=usb\n";
    // "bus/usb/" is eight characters, so node + 8 is the three-digit bus and node + 12, after the
    // slash, the three-digit device number: "001" and "005" in the example above.
    text += "E: BUSNUM=" + std::string(node + 8, 3) + "\n";
    text += "E: DEVNUM=" + std::string(node + 12, 3) + "\n";
    text += Attribute("busnum", std::to_string(bus));
    text += Attribute("devnum", std::to_string(number));
    // "0" for a root hub, otherwise the dotted ports, e.g. "4.2".
    text += Attribute("devpath", ports.empty() ? std::string("0") : PortPath(ports, ports.size()));
    text += Attribute("speed", "480");
    // Empty, without even a newline, while the device is not configured.
    text +=
        stage == EnumerationStage::Unconfigured ? "A: bConfigurationValue=\n" : Attribute("bConfigurationValue", "1");
    text += Attribute("bNumConfigurations", "1");
    if (descriptors.size() >= 18) {
        // IDs are little-endian at offsets 8, 10 and 12 of the device descriptor, e.g. bytes 0x34,
        // 0x12 give "1234".
        text += Attribute("idVendor", Hex4(static_cast<std::uint16_t>(descriptors[8] | descriptors[9] << 8)));
        text += Attribute("idProduct", Hex4(static_cast<std::uint16_t>(descriptors[10] | descriptors[11] << 8)));
        text += Attribute("bcdDevice", Hex4(static_cast<std::uint16_t>(descriptors[12] | descriptors[13] << 8)));
    }
    if (camera) {
        const char* names[] = {"manufacturer", "product", "serial"};
        for (int i = 0; i < 3; ++i) {
            // Offsets 14 to 16 of the device descriptor hold the manufacturer, product and serial
            // string indexes; an index 0 or a stalled read leaves the attribute out.
            const auto value = ReadString(camera->adapter->Camera(), camera->connection, descriptors[14 + i]);
            if (value)
                text += Attribute(names[i], *value);
        }
        const auto properties = camera->adapter->Camera().Properties();
        char product[32];
        std::snprintf(product, sizeof product, "%x/%x/%x", properties.vendorId, properties.productId,
                      properties.releaseNumber);
        text += "E: PRODUCT=" + std::string(product) + "\n";
    }
    text += "H: descriptors=" + Hex(descriptors) + "\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, text.c_str(), &error)) {
        const std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev: cannot add " + devpath + ": " + message);
    }
    // The sysfs path, which is what SyncVideo and Unplug address the device by later.
    return "/sys" + devpath;
}

} // namespace corvane::test
