/*
 * Finds a vendor's USB devices through udev and reports their arrivals and removals. Listing
 * enumerates whole USB devices, reads their ids from sysfs attributes, packs the bus and port path
 * into a location number, and looks up the bound video4linux node. Uevents are read from their
 * properties alone, since a removed device leaves no sysfs. UdevMonitor opens a netlink monitor
 * filtered to USB devices and an eventfd, then starts a thread that polls both. Each add or remove
 * is handed to the handler on that thread, and the destructor writes the eventfd to stop the
 * thread before joining it.
 */
#include "platform/usb/uvcvideo/UdevCameras.h"

#include "platform/log/Diagnostics.h"
#include "platform/usb/DeviceRequest.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace corvane::platform::usb::uvcvideo {

namespace {

// Six ports fit below the bus byte, four bits each, shifted from bit 20 down to bit 0.
constexpr int kMaxPortsInLocation = 6;

// One overload per libudev type, so each UdevPtr drops its reference with the matching unref call.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// Only text that is wholly one number in the base is accepted; empty text, a sign, trailing
// characters or a value beyond unsigned give nullopt. Hexadecimal ids such as "046d" take no 0x
// prefix.
std::optional<unsigned> ParseNumber(std::string_view text, int base)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<unsigned> Attribute(udev_device* device, const char* name, int base)
{
    const char* value = udev_device_get_sysattr_value(device, name);
    if (!value)
        return std::nullopt;
    std::string_view text(value);
    // Trailing newlines and spaces are stripped first, so "046d\n" still reads as 0x046d.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return ParseNumber(text, base);
}

// The ports from the root hub in a USB device's kernel name: "1-2.1" -> "2.1".
std::string PortsOf(std::string_view name)
{
    // A root hub's name such as "usb1" has no dash, so its port path is empty.
    const auto dash = name.find('-');
    return dash == std::string_view::npos ? std::string() : std::string(name.substr(dash + 1));
}

std::uint32_t LocationOf(unsigned bus, const std::string& ports)
{
    // Bus 1 with ports "2.1" gives 0x01000000 | 2 << 20 | 1 << 16 = 0x01210000. Ports past the
    // sixth are dropped, a port above 15 keeps only its low four bits, and an unparsable port
    // counts as 0.
    std::uint32_t location = static_cast<std::uint32_t>(bus & 0xFF) << 24;
    int count = 0;
    std::string_view rest(ports);
    while (!rest.empty() && count < kMaxPortsInLocation) {
        const auto dot = rest.find('.');
        const auto port = ParseNumber(rest.substr(0, dot), 10).value_or(0);
        location |= static_cast<std::uint32_t>(port & 0x0F) << (20 - 4 * count);
        ++count;
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    }
    return location;
}

// The main video node of the driver bound to one of the device's interfaces:
// the node with index 0 (the others carry metadata).
std::optional<std::string> VideoNodeOf(udev* context, udev_device* usbDevice)
{
    UdevPtr<udev_enumerate> enumerate(udev_enumerate_new(context));
    if (!enumerate)
        return std::nullopt;
    udev_enumerate_add_match_subsystem(enumerate.get(), "video4linux");
    udev_enumerate_add_match_parent(enumerate.get(), usbDevice);
    udev_enumerate_scan_devices(enumerate.get());
    std::optional<std::string> found;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        UdevPtr<udev_device> node(udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
        if (!node)
            continue;
        const char* path = udev_device_get_devnode(node.get());
        // A node with no index attribute counts as index 0. Among index-0 nodes the smallest path
        // by string order wins, so the result does not depend on enumeration order.
        if (path && Attribute(node.get(), "index", 10).value_or(0) == 0 && (!found || path < *found))
            found = path;
    }
    return found;
}

} // namespace

std::vector<UdevCamera> ListUdevCameras(std::uint16_t vendorId, std::optional<std::uint16_t> productId)
{
    std::vector<UdevCamera> cameras;
    UdevPtr<udev> context(udev_new());
    if (!context)
        return cameras;
    UdevPtr<udev_enumerate> enumerate(udev_enumerate_new(context.get()));
    if (!enumerate)
        return cameras;
    udev_enumerate_add_match_subsystem(enumerate.get(), "usb");
    // Interfaces are left out; only whole USB devices are listed.
    udev_enumerate_add_match_property(enumerate.get(), "DEVTYPE", "usb_device");
    udev_enumerate_scan_devices(enumerate.get());
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        UdevPtr<udev_device> device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!device)
            continue;
        const auto vendor = Attribute(device.get(), "idVendor", 16);
        const auto product = Attribute(device.get(), "idProduct", 16);
        const auto bus = Attribute(device.get(), "busnum", 10);
        // Devices lacking a vendor, product or bus number are skipped, as are other vendors and,
        // when a product is given, other products.
        if (!vendor || !product || !bus || *vendor != vendorId || (productId && *product != *productId))
            continue;
        UdevCamera camera;
        camera.sysPath = udev_device_get_syspath(device.get());
        const std::string ports = PortsOf(udev_device_get_sysname(device.get()));
        camera.properties.vendorId = static_cast<std::uint16_t>(*vendor);
        camera.properties.productId = static_cast<std::uint16_t>(*product);
        // A missing bcdDevice gives release 0.
        camera.properties.releaseNumber =
            static_cast<std::uint16_t>(Attribute(device.get(), "bcdDevice", 16).value_or(0));
        camera.properties.locationId = LocationOf(*bus, ports);
        const char* node = udev_device_get_devnode(device.get());
        // A device without a device node passes an empty node path.
        camera.place = PlaceOf(*bus, ports, node ? node : "");
        camera.videoNode = VideoNodeOf(context.get(), device.get());
        cameras.push_back(std::move(camera));
    }
    // Devices with equal locations keep their enumeration order.
    std::stable_sort(cameras.begin(), cameras.end(), [](const UdevCamera& a, const UdevCamera& b) {
        return a.properties.locationId < b.properties.locationId;
    });
    return cameras;
}

std::optional<UsbDeviceProperties> PropertiesFromUevent(const char* product, const char* busNumber,
                                                        const char* devicePath)
{
    // Any missing property gives nullopt.
    if (!product || !busNumber || !devicePath)
        return std::nullopt;
    std::string_view text(product);
    unsigned ids[3] = {};
    // "46d/85e/10" yields three hex fields, each of which must parse and fit 16 bits. With only
    // two fields the third is empty and fails to parse; fields past the third are ignored.
    for (unsigned& id : ids) {
        const auto slash = text.find('/');
        const auto value = ParseNumber(text.substr(0, slash), 16);
        if (!value || *value > 0xFFFF)
            return std::nullopt;
        id = *value;
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    }
    const auto bus = ParseNumber(busNumber, 10);
    if (!bus)
        return std::nullopt;
    std::string_view path(devicePath);
    // With no slash, rfind's npos plus one is 0, so the whole path is taken as the name.
    const auto name = path.substr(path.rfind('/') + 1);
    UsbDeviceProperties properties;
    properties.vendorId = static_cast<std::uint16_t>(ids[0]);
    properties.productId = static_cast<std::uint16_t>(ids[1]);
    properties.releaseNumber = static_cast<std::uint16_t>(ids[2]);
    properties.locationId = LocationOf(*bus, PortsOf(name));
    return properties;
}

// State shared by the monitor and its thread. The thread holds a raw pointer to it, which stays
// valid because the destructor joins before impl_ goes.
struct UdevMonitor::Impl {
    Handler handler;
    UdevPtr<udev> context{udev_new()};
    UdevPtr<udev_monitor> monitor;
    // Stays -1 until the eventfd is created, so the destructor closes only a real descriptor.
    int wake = -1;
    std::thread thread;

    void Receive()
    {
        // When nothing could be read the event is dropped.
        UdevPtr<udev_device> device(udev_monitor_receive_device(monitor.get()));
        if (!device)
            return;
        const char* action = udev_device_get_action(device.get());
        // Other actions such as bind or change are ignored.
        if (!action || (std::strcmp(action, "add") != 0 && std::strcmp(action, "remove") != 0))
            return;
        const auto properties = PropertiesFromUevent(udev_device_get_property_value(device.get(), "PRODUCT"),
                                                     udev_device_get_property_value(device.get(), "BUSNUM"),
                                                     udev_device_get_devpath(device.get()));
        if (properties)
            handler(std::strcmp(action, "add") == 0 ? UsbEvent::Arrived : UsbEvent::Removed, *properties);
    }

    void Run()
    {
        pollfd fds[2] = {{udev_monitor_get_fd(monitor.get()), POLLIN, 0}, {wake, POLLIN, 0}};
        while (true) {
            // Interrupted polls are retried; any other poll error ends the thread.
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Any activity on the eventfd ends the loop, even with a uevent still pending.
            if (fds[1].revents)
                return;
            if (fds[0].revents & POLLIN)
                Receive();
            else if (fds[0].revents)
                return;
        }
    }
};

UdevMonitor::UdevMonitor(Handler handler) : impl_(std::make_unique<Impl>())
{
    impl_->handler = std::move(handler);
    // Without a udev context the monitor stays null and the warning path below is taken.
    if (impl_->context)
        impl_->monitor.reset(udev_monitor_new_from_netlink(impl_->context.get(), "udev"));
    if (!impl_->monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(impl_->monitor.get(), "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(impl_->monitor.get()) < 0) {
        // On failure no thread starts, so Running reports false.
        impl_->monitor.reset();
        ReportDiagnostic(DiagnosticLevel::Warning, "USB: device notifications unavailable: no udev monitor.");
        return;
    }
    impl_->wake = eventfd(0, EFD_CLOEXEC);
    if (impl_->wake < 0) {
        impl_->monitor.reset();
        ReportDiagnostic(DiagnosticLevel::Warning,
                         std::string("USB: device notifications unavailable: ") + std::strerror(errno));
        return;
    }
    // The thread is started last, only once both the monitor and the eventfd exist.
    impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

UdevMonitor::~UdevMonitor()
{
    if (impl_->thread.joinable()) {
        const std::uint64_t one = 1;
        // Adding 1 to the eventfd makes it readable and wakes the poll; the write result is
        // discarded.
        const ssize_t written = write(impl_->wake, &one, sizeof one);
        static_cast<void>(written);
        impl_->thread.join();
    }
    // Closed only after the join, so the thread never polls a closed descriptor.
    if (impl_->wake >= 0)
        close(impl_->wake);
}

bool UdevMonitor::Running() const
{
    // True once the thread was started, even if it has since left its loop.
    return impl_->thread.joinable();
}

} // namespace corvane::platform::usb::uvcvideo
