/*
 * Implements the USB host on libusb. Match lists the devices of a vendor, optionally narrowed by
 * product and interface class, as services sorted by location. A service's Open takes the camera's
 * lock for its place, then shares one OpenCamera per libusb device among every device object
 * opened on it, through the host's OpenCameras map. Interfaces are claimed through that
 * OpenCamera; dropping the last reference releases them, hands back kernel drivers and closes the
 * handle. Subscribe starts hotplug on first use, with an event thread whose callback turns
 * arrivals and removals into notifications.
 */
#include "platform/usb/libusb/LibusbHost.h"

#include "platform/log/Diagnostics.h"
#include "platform/usb/CachedDescriptors.h"
#include "platform/usb/CameraLocks.h"
#include "platform/usb/UsbSubscribers.h"
#include "platform/usb/libusb/LibusbStatus.h"
#include "platform/usb/libusb/SysfsName.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>

namespace corvane::platform::usb::libusb {

namespace {

// The event thread waits at most 0.2 s per call, so it sees stopping soon after it is set.
constexpr long kEventTimeoutUs = 200000;
// libusb's Linux backend refuses a control transfer with more data.
constexpr std::uint16_t kMaxControlData = 4096;
// Bits 5-6 of bmRequestType give the request type; zero means a standard request.
constexpr std::uint8_t kRequestTypeMask = 0x60;
// Six four-bit ports fill bits 0-23 below the bus byte; deeper ports are left out of the location.
constexpr int kMaxPortsInLocation = 6;

UsbDeviceProperties PropertiesOf(libusb_device* device)
{
    UsbDeviceProperties properties;
    libusb_device_descriptor descriptor{};
    // A descriptor that cannot be read leaves the ids and release number at their defaults.
    if (libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS) {
        properties.vendorId = descriptor.idVendor;
        properties.productId = descriptor.idProduct;
        properties.releaseNumber = descriptor.bcdDevice;
    }
    std::uint8_t ports[8] = {};
    // An error from libusb_get_port_numbers is negative, so no port is added and the location
    // holds the bus alone. For example, bus 1 with ports 4 then 2 gives 0x01420000.
    const int count = std::min(libusb_get_port_numbers(device, ports, sizeof ports), kMaxPortsInLocation);
    std::uint32_t location = static_cast<std::uint32_t>(libusb_get_bus_number(device)) << 24;
    for (int i = 0; i < count; ++i)
        location |= static_cast<std::uint32_t>(ports[i] & 0x0F) << (20 - 4 * i);
    properties.locationId = location;
    return properties;
}

struct ConfigDeleter {
    void operator()(libusb_config_descriptor* config) const { libusb_free_config_descriptor(config); }
};
using ConfigPtr = std::unique_ptr<libusb_config_descriptor, ConfigDeleter>;

ConfigPtr ActiveConfig(libusb_device* device)
{
    libusb_config_descriptor* config = nullptr;
    // Falls back to configuration 0 when the active one cannot be read; returns nothing when
    // neither can be read.
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS &&
        libusb_get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS)
        return nullptr;
    return ConfigPtr(config);
}

template <typename Visit>
void ForEachAltSetting(const libusb_config_descriptor& config, Visit visit)
{
    // Every alternate setting is visited, so one interface number can come up more than once.
    for (int i = 0; i < config.bNumInterfaces; ++i) {
        const libusb_interface& interface = config.interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a)
            visit(interface.altsetting[a]);
    }
}

std::chrono::milliseconds TimeoutFor(const DeviceRequest& request, const LibusbTimeouts& timeouts)
{
    // Standard requests use the standard timeout; class and vendor requests use the read or write
    // timeout by direction. For example, 0xA1 (class, device to host) uses the read timeout.
    if ((request.bmRequestType & kRequestTypeMask) == 0)
        return timeouts.standard;
    return (request.bmRequestType & kRequestDirectionIn) ? timeouts.read : timeouts.write;
}

UsbStatus ControlTransfer(libusb_device_handle* handle, DeviceRequest& request, const LibusbTimeouts& timeouts)
{
    // Cleared first so that a failed transfer reports no bytes done.
    request.wLenDone = 0;
    const auto timeout = static_cast<unsigned>(TimeoutFor(request, timeouts).count());
    const int result =
        libusb_control_transfer(handle, request.bmRequestType, request.bRequest, request.wValue, request.wIndex,
                                static_cast<unsigned char*>(request.pData), request.wLength, timeout);
    // libusb returns either a negative error or the number of bytes moved.
    if (result < 0)
        return StatusFromLibusb(result);
    request.wLenDone = static_cast<std::uint32_t>(result);
    return kUsbSuccess;
}

// Where the camera is plugged in, and its device node, as usbfs names it.
CameraPlace PlaceOf(libusb_device* device)
{
    std::uint8_t ports[8] = {};
    // Unlike PropertiesOf, this keeps every port at its full value; a failed read leaves the path
    // empty. Ports 4 then 2 on bus 1, address 5, give "4.2" and "/dev/bus/usb/001/005".
    const int count = libusb_get_port_numbers(device, ports, sizeof ports);
    std::string path;
    for (int i = 0; i < count; ++i)
        path += (i > 0 ? "." : "") + std::to_string(ports[i]);
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device),
                  libusb_get_device_address(device));
    return usb::PlaceOf(libusb_get_bus_number(device), path, node);
}

// The camera opened in this process, shared by every device object that the
// layers above open on it: the kernel driver is let go and the interface
// claimed once, held until the last of them closes, and then the interface
// is released and given back to the kernel's drivers. The binding belongs to
// the device, so it is kept here and not per device object.
class OpenCamera {
public:
    // Takes the handle over; the destructor closes it.
    OpenCamera(libusb_device_handle* handle, LibusbTimeouts timeouts) : handle_(handle), timeouts_(timeouts) {}
    ~OpenCamera()
    {
        // Claims are released before drivers are reattached, and the handle is closed last because
        // both steps use it.
        for (auto number : claimed_)
            libusb_release_interface(handle_, number);
        for (auto number : giveBack_) {
            // Not found: no driver wants the interface (none is loaded);
            // no device: the camera has gone, and its driver with it.
            const int result = libusb_attach_kernel_driver(handle_, number);
            if (result != LIBUSB_SUCCESS && result != LIBUSB_ERROR_NOT_FOUND && result != LIBUSB_ERROR_NO_DEVICE)
                ReportDiagnostic(DiagnosticLevel::Warning, "USB: the camera's driver did not take interface " +
                                                               std::to_string(number) +
                                                               " back: " + libusb_error_name(result) +
                                                               ". Unplug and replug the camera to use its video.");
        }
        libusb_close(handle_);
    }
    OpenCamera(const OpenCamera&) = delete;
    OpenCamera& operator=(const OpenCamera&) = delete;

    libusb_device_handle* Handle() const { return handle_; }
    const LibusbTimeouts& Timeouts() const { return timeouts_; }

    // Claims the interface once per open: a claim that failed is not tried
    // again, and its status stands for every later call.
    UsbStatus Claim(std::uint8_t number)
    {
        // Several device objects on the same camera may claim at once; the mutex keeps each
        // interface to a single attempt.
        std::lock_guard lock(mutex_);
        if (claimed_.count(number))
            return kUsbSuccess;
        if (const auto failed = failures_.find(number); failed != failures_.end())
            return failed->second;
        const int result = ClaimOnce(number);
        if (result != LIBUSB_SUCCESS) {
            ReportClaimFailure(number, result);
            return failures_[number] = StatusFromLibusb(result);
        }
        claimed_.insert(number);
        return kUsbSuccess;
    }

private:
    int ClaimOnce(std::uint8_t number)
    {
        // A result of 1 means a driver is bound and 0 means none is. Where libusb cannot tell, the
        // claim is tried directly and the interface is never handed back.
        const int active = libusb_kernel_driver_active(handle_, number);
        if (active < 0 && active != LIBUSB_ERROR_NOT_SUPPORTED)
            return active;
        bool detached = false;
        if (active == 1) {
            const int result = Detach(number, detached);
            if (result != LIBUSB_SUCCESS)
                return result;
        }
        int result = libusb_claim_interface(handle_, number);
        if (result == LIBUSB_ERROR_BUSY) {
            // A driver bound between the check and the claim, as uvcvideo
            // does while a camera enumerates: let it go once more.
            const int detach = Detach(number, detached);
            if (detach != LIBUSB_SUCCESS)
                return detach;
            result = libusb_claim_interface(handle_, number);
        }
        // An interface claimed while no driver had it yet keeps uvcvideo
        // from binding to it later, and the kernel does not try again by
        // itself: it is offered to the drivers at close as well.
        if (result == LIBUSB_SUCCESS && active != LIBUSB_ERROR_NOT_SUPPORTED && (detached || active == 0))
            giveBack_.insert(number);
        return result;
    }

    // Not found is no failure: the driver has let go already.
    int Detach(std::uint8_t number, bool& detached)
    {
        // detached is only ever set, never cleared, so after the retry it records whether either
        // attempt let a driver go.
        const int result = libusb_detach_kernel_driver(handle_, number);
        if (result == LIBUSB_SUCCESS)
            detached = true;
        return result == LIBUSB_ERROR_NOT_FOUND ? LIBUSB_SUCCESS : result;
    }

    static void ReportClaimFailure(std::uint8_t number, int result)
    {
        const std::string interface = "USB: interface " + std::to_string(number) + " of the camera ";
        // Busy and not-found results get advice for the user; any other error is reported by
        // libusb's name for it.
        switch (result) {
        case LIBUSB_ERROR_BUSY:
            ReportDiagnostic(DiagnosticLevel::Error, interface +
                                                         "is held by another program; close programs that use the "
                                                         "camera and try again.");
            break;
        case LIBUSB_ERROR_NOT_FOUND:
            ReportDiagnostic(DiagnosticLevel::Error,
                             interface + "is not there yet: the system is still setting the camera up. Try again "
                                         "in a moment.");
            break;
        default:
            ReportDiagnostic(DiagnosticLevel::Error,
                             interface + "cannot be claimed: " + libusb_error_name(result) + ".");
            break;
        }
    }

    libusb_device_handle* const handle_;
    const LibusbTimeouts timeouts_;
    std::mutex mutex_;
    // These sets hold the interfaces to release at close, the claims that failed with their
    // status, and the interfaces to offer back to drivers. The destructor reads them without the
    // mutex, since it runs only once no other owner holds the camera.
    std::set<std::uint8_t> claimed_;
    std::map<std::uint8_t, UsbStatus> failures_;
    std::set<std::uint8_t> giveBack_;
};

// What the services of one host share: the cameras open in this process and
// the locks of the cameras this process has opened, which it keeps until the
// host goes (and which another host that reaches the same cameras may share).
struct OpenCameras {
    explicit OpenCameras(std::shared_ptr<CameraLocks> locks) : locks(std::move(locks)) {}

    std::mutex mutex;
    // Stored as weak pointers, so the map never keeps a camera open; expired entries are pruned at
    // each Open.
    std::map<libusb_device*, std::weak_ptr<OpenCamera>> open;
    const std::shared_ptr<CameraLocks> locks;

    // False when another updater holds the camera's locks, or they cannot be taken.
    bool Lock(const CameraPlace& place) { return locks->Lock(place); }
};

class LibusbInterface final : public IUsbInterface {
public:
    // Holding the OpenCamera keeps the handle open for as long as the interface lives.
    explicit LibusbInterface(std::shared_ptr<OpenCamera> camera, std::uint8_t number)
        : camera_(std::move(camera)), number_(number)
    {
    }

    std::uint8_t InterfaceNumber() const override { return number_; }
    // The interface stays claimed for the whole open of the camera.
    UsbStatus Open() override { return kUsbSuccess; }
    UsbStatus Close() override { return kUsbSuccess; }

    UsbStatus ControlRequest(DeviceRequest& request) override
    {
        // The request's own wIndex addresses the interface; number_ is only reported back.
        return ControlTransfer(camera_->Handle(), request, camera_->Timeouts());
    }

private:
    std::shared_ptr<OpenCamera> camera_;
    std::uint8_t number_;
};

class LibusbDevice final : public IUsbDevice {
public:
    LibusbDevice(std::shared_ptr<OpenCamera> camera, UsbDeviceProperties properties)
        : camera_(std::move(camera)), properties_(properties)
    {
    }

    const UsbDeviceProperties& Properties() const override { return properties_; }

    UsbStatus DeviceRequest(usb::DeviceRequest& request) override
    {
        // Only long configuration reads go to the kernel's copy; every other request is a live
        // transfer.
        if (IsLongConfigurationRead(request))
            return ReadKernelConfiguration(request);
        return ControlTransfer(camera_->Handle(), request, camera_->Timeouts());
    }

    std::vector<std::uint8_t> FindInterfaces(std::uint8_t interfaceClass, std::uint8_t subclass) override
    {
        std::vector<std::uint8_t> numbers;
        // Numbers come from the active configuration, or configuration 0, each listed once in the
        // order first seen; no readable configuration gives an empty list.
        const auto config = ActiveConfig(libusb_get_device(camera_->Handle()));
        if (!config)
            return numbers;
        ForEachAltSetting(*config, [&](const libusb_interface_descriptor& setting) {
            if (setting.bInterfaceClass == interfaceClass && setting.bInterfaceSubClass == subclass &&
                std::find(numbers.begin(), numbers.end(), setting.bInterfaceNumber) == numbers.end())
                numbers.push_back(setting.bInterfaceNumber);
        });
        return numbers;
    }

    UsbStatus CreateInterface(std::uint8_t number, std::unique_ptr<IUsbInterface>& interface) override
    {
        // The interface object is made only after a successful claim; on failure, the output is
        // left as it was.
        const UsbStatus status = camera_->Claim(number);
        if (status != kUsbSuccess)
            return status;
        interface = std::make_unique<LibusbInterface>(camera_, number);
        return kUsbSuccess;
    }

private:
    static bool IsLongConfigurationRead(const usb::DeviceRequest& request)
    {
        // A configuration read asking for 8192 bytes qualifies; one asking for 4096 or fewer goes
        // to the camera, which libusb can carry.
        return request.bmRequestType == kRequestStandardDeviceIn && request.bRequest == kRequestGetDescriptor &&
               request.wValue >> 8 == kDescriptorConfiguration && request.wLength > kMaxControlData;
    }

    // From the copy the kernel read when the camera enumerated: the answer
    // the camera gives, which libusb cannot carry in one transfer.
    UsbStatus ReadKernelConfiguration(usb::DeviceRequest& request)
    {
        // Cleared first so that an unreadable copy reports no bytes done.
        request.wLenDone = 0;
        libusb_device* device = libusb_get_device(camera_->Handle());
        std::uint8_t ports[8] = {};
        // A negative port count becomes zero, which names the directory of the bus's root hub.
        const int count = std::max(libusb_get_port_numbers(device, ports, sizeof ports), 0);
        const std::span<const std::uint8_t> path(ports, static_cast<std::size_t>(count));
        const auto descriptors = CachedDescriptors::Read(std::filesystem::path("/sys/bus/usb/devices") /
                                                         SysfsName(libusb_get_bus_number(device), path));
        if (!descriptors) {
            ReportDiagnostic(DiagnosticLevel::Error, "USB: the system's copy of the camera's configuration "
                                                     "descriptor cannot be read.");
            return kUsbNotFound;
        }
        return descriptors->Answer(request);
    }

    std::shared_ptr<OpenCamera> camera_;
    UsbDeviceProperties properties_;
};

// What went wrong and, for the usual cause, the fix.
std::string OpenFailureText(const UsbDeviceProperties& properties, int result)
{
    char text[96];
    std::snprintf(text, sizeof text, "USB: unable to open device %04x:%04x at location 0x%08x: %s", properties.vendorId,
                  properties.productId, properties.locationId, libusb_error_name(result));
    // Only a permission error gets the udev hint; the message is first cut to fit the 96-byte
    // buffer.
    if (result != LIBUSB_ERROR_ACCESS)
        return text;
    return std::string(text) +
           ". This user may not open the camera: install the project's udev rule (see \"Camera access (udev)\" "
           "in the README), then unplug and replug the camera.";
}

class LibusbService final : public IUsbService {
public:
    // Takes a libusb reference so the device outlives the list that Match frees, and drops it in
    // the destructor; the properties are read once, here.
    LibusbService(libusb_device* device, std::shared_ptr<OpenCameras> cameras, LibusbTimeouts timeouts)
        : device_(libusb_ref_device(device)), properties_(PropertiesOf(device)), cameras_(std::move(cameras)),
          timeouts_(timeouts)
    {
    }
    ~LibusbService() override { libusb_unref_device(device_); }
    LibusbService(const LibusbService&) = delete;
    LibusbService& operator=(const LibusbService&) = delete;

    const UsbDeviceProperties& Properties() const override { return properties_; }

    UsbStatus Open(std::unique_ptr<IUsbDevice>& device) override
    {
        // The mutex is held through the whole open, so two opens of one camera cannot both create
        // an OpenCamera, and a camera being closed finishes first.
        std::lock_guard lock(cameras_->mutex);
        // Another updater's camera, or one that cannot be locked, is not touched at all.
        if (!cameras_->Lock(PlaceOf(device_)))
            return kUsbExclusiveAccess;
        // Pruned before the lookup so the map does not grow with closed cameras.
        std::erase_if(cameras_->open, [](const auto& entry) { return entry.second.expired(); });
        // operator[] inserts an empty entry when the device is absent; locking that entry yields
        // null, which leads to a fresh open.
        auto camera = cameras_->open[device_].lock();
        if (!camera) {
            libusb_device_handle* handle = nullptr;
            const int result = libusb_open(device_, &handle);
            if (result != LIBUSB_SUCCESS) {
                ReportDiagnostic(DiagnosticLevel::Error, OpenFailureText(properties_, result));
                return StatusFromLibusb(result);
            }
            // Announced before the system has set a configuration: it has no
            // interface to claim yet.
            int configuration = 0;
            // Only a successful read of configuration 0 counts as unconfigured; a failed read
            // carries on with the open.
            if (libusb_get_configuration(handle, &configuration) == LIBUSB_SUCCESS && configuration == 0) {
                libusb_close(handle);
                ReportDiagnostic(DiagnosticLevel::Error, "USB: the camera " + PlaceOf(device_).text +
                                                             " is not set up yet (no configuration). Try again in "
                                                             "a moment.");
                return kUsbNotFound;
            }
            // Closed under the lock, so that an open of the same camera waits for it.
            camera = std::shared_ptr<OpenCamera>(new OpenCamera(handle, timeouts_),
                                                 [weak = std::weak_ptr(cameras_)](OpenCamera* closing) {
                                                     // If the OpenCameras is already gone, the camera is
                                                     // deleted without taking a lock.
                                                     const auto cameras = weak.lock();
                                                     std::unique_lock<std::mutex> closeLock;
                                                     if (cameras)
                                                         closeLock = std::unique_lock(cameras->mutex);
                                                     delete closing;
                                                 });
            // The map gets only a weak reference; the returned device objects own the camera.
            cameras_->open[device_] = camera;
        }
        device = std::make_unique<LibusbDevice>(std::move(camera), properties_);
        return kUsbSuccess;
    }

private:
    libusb_device* device_;
    UsbDeviceProperties properties_;
    std::shared_ptr<OpenCameras> cameras_;
    LibusbTimeouts timeouts_;
};

bool HasInterfaceClass(libusb_device* device, std::uint8_t interfaceClass)
{
    // Any alternate setting of the active configuration, or of configuration 0, will do; a device
    // with neither readable never matches a class.
    const auto config = ActiveConfig(device);
    bool found = false;
    if (config) {
        ForEachAltSetting(*config, [&](const libusb_interface_descriptor& setting) {
            found = found || setting.bInterfaceClass == interfaceClass;
        });
    }
    return found;
}

} // namespace

// Holds everything the host owns. The hotplug callback gets a raw pointer to it, which stays
// usable because the destructor stops hotplug before the object goes.
struct LibusbHost::Impl {
    Impl(LibusbTimeouts timeouts, std::shared_ptr<CameraLocks> locks)
        : timeouts(timeouts), cameras(std::make_shared<OpenCameras>(std::move(locks)))
    {
    }

    const LibusbTimeouts timeouts;
    libusb_context* context = nullptr;
    const std::shared_ptr<OpenCameras> cameras;
    UsbSubscribers subscribers;

    // hotplugRegistered, hotplugHandle and eventThread change only under hotplugMutex; stopping is
    // atomic because the event thread reads it.
    std::mutex hotplugMutex;
    bool hotplugRegistered = false;
    libusb_hotplug_callback_handle hotplugHandle = 0;
    std::atomic<bool> stopping{false};
    std::thread eventThread;
    // What each device in libusb's list was when it arrived (or when the
    // callback was registered): a removal can only be described from it.
    std::mutex knownMutex;
    std::map<libusb_device*, UsbDeviceProperties> known;

    static int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* user)
    {
        // Runs on the event thread.
        auto* impl = static_cast<Impl*>(user);
        std::optional<UsbDeviceProperties> properties;
        {
            std::lock_guard lock(impl->knownMutex);
            if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
                // An arrival is recorded, replacing any entry left at the same pointer, and
                // notified with the properties read now.
                properties = impl->known[device] = PropertiesOf(device);
            } else {
                const auto found = impl->known.find(device);
                // A removal of a device that was never recorded is dropped, as nothing is left to
                // describe it with.
                if (found != impl->known.end()) {
                    properties = found->second;
                    impl->known.erase(found);
                }
            }
        }
        if (properties) {
            impl->subscribers.Notify(
                event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? UsbEvent::Arrived : UsbEvent::Removed, *properties);
        }
        // Returning zero keeps the callback registered.
        return 0;
    }

    // Before the event thread runs, so that no arrival comes in between.
    void RecordPresentDevices()
    {
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(context, &list);
        std::lock_guard lock(knownMutex);
        // A failed list read (a negative count) records nothing and frees nothing.
        for (ssize_t i = 0; i < count; ++i)
            known.emplace(list[i], PropertiesOf(list[i]));
        if (count >= 0)
            libusb_free_device_list(list, 1);
    }

    void StartHotplug()
    {
        std::lock_guard lock(hotplugMutex);
        // Registration happens at most once per host. Without a context or hotplug support,
        // subscriptions are kept but no event ever arrives.
        if (hotplugRegistered || !context || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
            return;
        const int result = libusb_hotplug_register_callback(
            context,
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            &Impl::OnHotplug, this, &hotplugHandle);
        // A failed registration is reported and leaves hotplugRegistered false, so the next
        // Subscribe tries again.
        if (result != LIBUSB_SUCCESS) {
            ReportDiagnostic(DiagnosticLevel::Warning,
                             std::string("USB: device notifications unavailable: ") + libusb_error_name(result));
            return;
        }
        hotplugRegistered = true;
        RecordPresentDevices();
        eventThread = std::thread([this] {
            while (!stopping) {
                timeval timeout{0, kEventTimeoutUs};
                libusb_handle_events_timeout_completed(context, &timeout, nullptr);
            }
        });
    }

    void StopHotplug()
    {
        std::lock_guard lock(hotplugMutex);
        if (!hotplugRegistered)
            return;
        // Set before deregistering so the woken thread leaves its loop; the join also waits for
        // any callback in progress on that thread.
        stopping = true;
        // Deregistering wakes the event thread.
        libusb_hotplug_deregister_callback(context, hotplugHandle);
        eventThread.join();
        hotplugRegistered = false;
    }
};

// A host given no locks makes its own, shared with no other host.
LibusbHost::LibusbHost(LibusbTimeouts timeouts, std::shared_ptr<CameraLocks> locks)
    : impl_(std::make_unique<Impl>(timeouts, locks ? std::move(locks) : std::make_shared<CameraLocks>()))
{
    const int result = libusb_init(&impl_->context);
    // On failure the host still exists with a null context: Match returns nothing and hotplug
    // never starts.
    if (result != LIBUSB_SUCCESS) {
        ReportDiagnostic(DiagnosticLevel::Error,
                         std::string("USB: libusb is unavailable: ") + libusb_error_name(result));
        impl_->context = nullptr;
    }
}

LibusbHost::~LibusbHost()
{
    // The event thread uses the context, so it is stopped before libusb_exit.
    impl_->StopHotplug();
    if (impl_->context)
        libusb_exit(impl_->context);
}

std::vector<std::unique_ptr<IUsbService>> LibusbHost::Match(const UsbMatch& match)
{
    std::vector<std::unique_ptr<IUsbService>> services;
    if (!impl_->context)
        return services;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(impl_->context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        // The vendor must match; the product and interface class are checked only when the match
        // gives them.
        if (libusb_get_device_descriptor(list[i], &descriptor) != LIBUSB_SUCCESS ||
            descriptor.idVendor != match.vendorId || (match.productId && descriptor.idProduct != *match.productId))
            continue;
        if (match.interfaceClass && !HasInterfaceClass(list[i], *match.interfaceClass))
            continue;
        services.push_back(std::make_unique<LibusbService>(list[i], impl_->cameras, impl_->timeouts));
    }
    // The list is freed with its references dropped, since each service took its own.
    if (count >= 0)
        libusb_free_device_list(list, 1);
    // Sorted by location id, so 0x01420000 comes before 0x01430000; the stable sort keeps libusb's
    // order among equal locations.
    std::stable_sort(services.begin(), services.end(), [](const auto& a, const auto& b) {
        return a->Properties().locationId < b->Properties().locationId;
    });
    return services;
}

std::unique_ptr<UsbSubscription> LibusbHost::Subscribe(std::uint16_t vendorId, UsbEventHandler handler)
{
    // The subscription is added before hotplug starts, so it is in place for the first event.
    auto subscription = impl_->subscribers.Add(vendorId, std::move(handler));
    impl_->StartHotplug();
    return subscription;
}

} // namespace corvane::platform::usb::libusb
