#include "platform/usb/libusb/LibusbHost.h"

#include "platform/log/Diagnostics.h"
#include "platform/usb/UsbSubscribers.h"
#include "platform/usb/libusb/LibusbStatus.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace corvane::platform::usb::libusb {

namespace {

constexpr unsigned kTransferTimeoutMs = 5000;
constexpr long kEventTimeoutUs = 200000;
constexpr int kMaxPortsInLocation = 6;

UsbDeviceProperties PropertiesOf(libusb_device* device)
{
    UsbDeviceProperties properties;
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS) {
        properties.vendorId = descriptor.idVendor;
        properties.productId = descriptor.idProduct;
        properties.releaseNumber = descriptor.bcdDevice;
    }
    std::uint8_t ports[8] = {};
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
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS &&
        libusb_get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS)
        return nullptr;
    return ConfigPtr(config);
}

template <typename Visit>
void ForEachAltSetting(const libusb_config_descriptor& config, Visit visit)
{
    for (int i = 0; i < config.bNumInterfaces; ++i) {
        const libusb_interface& interface = config.interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a)
            visit(interface.altsetting[a]);
    }
}

UsbStatus ControlTransfer(libusb_device_handle* handle, DeviceRequest& request)
{
    request.wLenDone = 0;
    const int result =
        libusb_control_transfer(handle, request.bmRequestType, request.bRequest, request.wValue, request.wIndex,
                                static_cast<unsigned char*>(request.pData), request.wLength, kTransferTimeoutMs);
    if (result < 0)
        return StatusFromLibusb(result);
    request.wLenDone = static_cast<std::uint32_t>(result);
    return kUsbSuccess;
}

class LibusbInterface final : public IUsbInterface {
public:
    LibusbInterface(libusb_device_handle* handle, std::uint8_t number) : handle_(handle), number_(number) {}

    std::uint8_t InterfaceNumber() const override { return number_; }
    UsbStatus Open() override { return StatusFromLibusb(libusb_claim_interface(handle_, number_)); }
    UsbStatus Close() override { return StatusFromLibusb(libusb_release_interface(handle_, number_)); }

    UsbStatus ControlRequest(DeviceRequest& request) override { return ControlTransfer(handle_, request); }

private:
    libusb_device_handle* handle_;
    std::uint8_t number_;
};

class LibusbDevice final : public IUsbDevice {
public:
    LibusbDevice(libusb_device_handle* handle, UsbDeviceProperties properties)
        : handle_(handle), properties_(properties)
    {
    }

    ~LibusbDevice() override
    {
        for (auto number : detached_)
            libusb_attach_kernel_driver(handle_, number);
        libusb_close(handle_);
    }

    const UsbDeviceProperties& Properties() const override { return properties_; }

    UsbStatus DeviceRequest(usb::DeviceRequest& request) override { return ControlTransfer(handle_, request); }

    std::vector<std::uint8_t> FindInterfaces(std::uint8_t interfaceClass, std::uint8_t subclass) override
    {
        std::vector<std::uint8_t> numbers;
        const auto config = ActiveConfig(libusb_get_device(handle_));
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
        // The kernel's video driver holds the interface; it is let go once
        // for the life of this handle, not around every request.
        if (!detached_.count(number)) {
            const int active = libusb_kernel_driver_active(handle_, number);
            if (active == 1) {
                const int result = libusb_detach_kernel_driver(handle_, number);
                if (result != LIBUSB_SUCCESS)
                    return StatusFromLibusb(result);
                detached_.insert(number);
            } else if (active < 0 && active != LIBUSB_ERROR_NOT_SUPPORTED) {
                return StatusFromLibusb(active);
            }
        }
        interface = std::make_unique<LibusbInterface>(handle_, number);
        return kUsbSuccess;
    }

private:
    libusb_device_handle* handle_;
    UsbDeviceProperties properties_;
    std::set<std::uint8_t> detached_;
};

// What went wrong and, for the usual cause, the fix.
std::string OpenFailureText(const UsbDeviceProperties& properties, int result)
{
    char text[96];
    std::snprintf(text, sizeof text, "USB: unable to open device %04x:%04x at location 0x%08x: %s",
                  properties.vendorId, properties.productId, properties.locationId, libusb_error_name(result));
    if (result != LIBUSB_ERROR_ACCESS)
        return text;
    return std::string(text) +
           ". This user may not open the camera: install the project's udev rule (see \"Camera access (udev)\" "
           "in the README), then unplug and replug the camera.";
}

class LibusbService final : public IUsbService {
public:
    explicit LibusbService(libusb_device* device)
        : device_(libusb_ref_device(device)), properties_(PropertiesOf(device))
    {
    }
    ~LibusbService() override { libusb_unref_device(device_); }
    LibusbService(const LibusbService&) = delete;
    LibusbService& operator=(const LibusbService&) = delete;

    const UsbDeviceProperties& Properties() const override { return properties_; }

    UsbStatus Open(std::unique_ptr<IUsbDevice>& device) override
    {
        libusb_device_handle* handle = nullptr;
        const int result = libusb_open(device_, &handle);
        if (result != LIBUSB_SUCCESS) {
            ReportDiagnostic(DiagnosticLevel::Error, OpenFailureText(properties_, result));
            return StatusFromLibusb(result);
        }
        device = std::make_unique<LibusbDevice>(handle, properties_);
        return kUsbSuccess;
    }

private:
    libusb_device* device_;
    UsbDeviceProperties properties_;
};

bool HasInterfaceClass(libusb_device* device, std::uint8_t interfaceClass)
{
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

struct LibusbHost::Impl {
    libusb_context* context = nullptr;
    UsbSubscribers subscribers;

    std::mutex hotplugMutex;
    bool hotplugRegistered = false;
    libusb_hotplug_callback_handle hotplugHandle = 0;
    std::atomic<bool> stopping{false};
    std::thread eventThread;

    static int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event,
                                     void* user)
    {
        auto* impl = static_cast<Impl*>(user);
        const auto kind = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? UsbEvent::Arrived : UsbEvent::Removed;
        impl->subscribers.Notify(kind, PropertiesOf(device));
        return 0;
    }

    void StartHotplug()
    {
        std::lock_guard lock(hotplugMutex);
        if (hotplugRegistered || !context || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
            return;
        const int result = libusb_hotplug_register_callback(
            context,
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            &Impl::OnHotplug, this, &hotplugHandle);
        if (result != LIBUSB_SUCCESS) {
            ReportDiagnostic(DiagnosticLevel::Warning,
                             std::string("USB: device notifications unavailable: ") + libusb_error_name(result));
            return;
        }
        hotplugRegistered = true;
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
        stopping = true;
        // Deregistering wakes the event thread.
        libusb_hotplug_deregister_callback(context, hotplugHandle);
        eventThread.join();
        hotplugRegistered = false;
    }
};

LibusbHost::LibusbHost() : impl_(std::make_unique<Impl>())
{
    const int result = libusb_init(&impl_->context);
    if (result != LIBUSB_SUCCESS) {
        ReportDiagnostic(DiagnosticLevel::Error,
                         std::string("USB: libusb is unavailable: ") + libusb_error_name(result));
        impl_->context = nullptr;
    }
}

LibusbHost::~LibusbHost()
{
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
        if (libusb_get_device_descriptor(list[i], &descriptor) != LIBUSB_SUCCESS ||
            descriptor.idVendor != match.vendorId || (match.productId && descriptor.idProduct != *match.productId))
            continue;
        if (match.interfaceClass && !HasInterfaceClass(list[i], *match.interfaceClass))
            continue;
        services.push_back(std::make_unique<LibusbService>(list[i]));
    }
    if (count >= 0)
        libusb_free_device_list(list, 1);
    std::stable_sort(services.begin(), services.end(), [](const auto& a, const auto& b) {
        return a->Properties().locationId < b->Properties().locationId;
    });
    return services;
}

std::unique_ptr<UsbSubscription> LibusbHost::Subscribe(std::uint16_t vendorId, UsbEventHandler handler)
{
    auto subscription = impl_->subscribers.Add(vendorId, std::move(handler));
    impl_->StartHotplug();
    return subscription;
}

} // namespace corvane::platform::usb::libusb
