/*
 * Offers UVC cameras to the USB layer through the kernel's video driver. Match lists cameras from
 * udev and wraps each one that has a video node in a VideoDriverService; the others get the
 * fallback host's service at the same location. Opening a service takes the camera's lock, reads
 * the cached descriptors and opens the node into one OpenedCamera, which the device object and
 * every VideoControl interface share. Interface class requests become node queries sized by a
 * cached GET_LEN, and requests the driver refuses go to FallbackPath, which then takes every later
 * interface request of that open. Subscribe starts a udev monitor on first use, and its thread
 * notifies the subscribers.
 */
#include "platform/usb/uvcvideo/UvcVideoHost.h"

#include "platform/log/Diagnostics.h"
#include "platform/usb/CachedDescriptors.h"
#include "platform/usb/DeviceRequest.h"
#include "platform/usb/UsbSubscribers.h"
#include "platform/usb/uvcvideo/UdevCameras.h"
#include "platform/usb/uvcvideo/VideoNode.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace corvane::platform::usb::uvcvideo {

namespace {

// Names a camera for the log: both ids as four lowercase hex digits, then the place text. For
// example, vendor 0x1234 and product 0x0abc give "camera 1234:0abc " followed by the place.
std::string CameraName(const UdevCamera& camera)
{
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", camera.properties.vendorId, camera.properties.productId);
    return std::string("camera ") + ids + " " + camera.place.text;
}

// The libusb path of one camera, opened when first needed. Once a camera has
// taken it, libusb has let the video driver go and the video node is gone,
// so every later request of that open takes it too.
class FallbackPath {
public:
    explicit FallbackPath(std::unique_ptr<IUsbService> service) : service_(std::move(service)) {}

    // False when no fallback service was given. In that case PassOn fails every request it gets as
    // unsupported.
    bool Available() const { return service_ != nullptr; }
    bool Taken() const { return taken_; }

    // Shares the mutex with ControlRequest. It opens the libusb device on first use, which marks
    // the path taken.
    UsbStatus DeviceRequest(usb::DeviceRequest& request)
    {
        std::lock_guard lock(mutex_);
        const UsbStatus status = OpenDevice();
        return status != kUsbSuccess ? status : device_->DeviceRequest(request);
    }

    UsbStatus ControlRequest(std::uint8_t interfaceNumber, usb::DeviceRequest& request)
    {
        std::lock_guard lock(mutex_);
        UsbStatus status = OpenDevice();
        if (status != kUsbSuccess)
            return status;
        // operator[] leaves an empty slot on first use. If CreateInterface fails, the slot stays
        // empty and the next request tries again. Once created, the interface is kept for every
        // later request to that number.
        auto& interface = interfaces_[interfaceNumber];
        if (!interface) {
            status = device_->CreateInterface(interfaceNumber, interface);
            if (status != kUsbSuccess)
                return status;
        }
        return interface->ControlRequest(request);
    }

private:
    // Called with the mutex held. taken_ is set before the open is tried, so even a failed open
    // sends every later interface request of this camera here.
    UsbStatus OpenDevice()
    {
        if (!service_)
            return kUsbUnsupported;
        taken_ = true;
        return device_ ? kUsbSuccess : service_->Open(device_);
    }

    std::mutex mutex_;
    // Atomic because Taken() reads it without the mutex, from VideoDriverInterface and PassOn.
    std::atomic<bool> taken_{false};
    std::unique_ptr<IUsbService> service_;
    std::unique_ptr<IUsbDevice> device_;
    // Declared after the device, so that they go before it.
    std::map<std::uint8_t, std::unique_ptr<IUsbInterface>> interfaces_;
};

// One open of a camera, shared by the device object and its interfaces.
struct OpenedCamera {
    OpenedCamera(UdevCamera camera, CachedDescriptors descriptors, VideoNode node,
                 std::unique_ptr<IUsbService> fallback)
        : camera(std::move(camera)), descriptors(std::move(descriptors)), node(std::move(node)),
          fallback(std::move(fallback))
    {
    }

    const UdevCamera camera;
    const CachedDescriptors descriptors;
    VideoNode node;
    FallbackPath fallback;

    // The size of each control as the driver learnt it (GET_LEN), by unit
    // and selector: the driver takes a request only in that size.
    std::mutex sizesMutex;
    // Keyed by (unit, selector). An entry is added only after a successful GET_LEN, so a failed
    // lookup is asked again next time.
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint16_t> sizes;

    // Hands a request the driver does not pass on to libusb, or fails it.
    UsbStatus PassOn(std::uint8_t interfaceNumber, DeviceRequest& request, const std::string& reason)
    {
        // With no libusb service, a request the driver refuses fails as kUsbUnsupported and
        // nothing is logged.
        if (!fallback.Available())
            return kUsbUnsupported;
        if (!fallback.Taken()) {
            char text[96];
            // The unit is wIndex's high byte and the control is wValue's high byte. For example,
            // wIndex 0x0400 and wValue 0x0200 log "unit 4, control 2".
            std::snprintf(text, sizeof text, "request 0x%02x to unit %u, control %u", request.bRequest,
                          request.wIndex >> 8, request.wValue >> 8);
            ReportDiagnostic(DiagnosticLevel::Info, "USB: the video driver does not pass the " + std::string(text) +
                                                        " of the " + CameraName(camera) + " on (" + reason +
                                                        "); the camera goes through libusb from now on.");
        }
        return fallback.ControlRequest(interfaceNumber, request);
    }

    // Returns the cached size, or asks the node for GET_LEN, which is a two-byte little-endian
    // length. For example, the bytes {0x08, 0x00} give size 8. A failed query returns its result,
    // which the caller checks for a refusal.
    QueryResult Size(std::uint8_t unit, std::uint8_t selector, std::uint16_t& size)
    {
        // The lock is held across the GET_LEN query, so lookups for other controls wait until it
        // ends.
        std::lock_guard lock(sizesMutex);
        const auto known = sizes.find({unit, selector});
        if (known != sizes.end()) {
            size = known->second;
            return {};
        }
        std::uint8_t length[2] = {};
        const QueryResult result = node.Query(unit, selector, kVideoGetLen, sizeof length, length);
        if (result.status != kUsbSuccess)
            return result;
        size = static_cast<std::uint16_t>(length[0] | length[1] << 8);
        sizes.emplace(std::make_pair(unit, selector), size);
        return {};
    }
};

// The VideoControl interface seen through the video node. Open and Close do nothing, because the
// node was opened with the device.
class VideoDriverInterface final : public IUsbInterface {
public:
    VideoDriverInterface(std::shared_ptr<OpenedCamera> camera, std::uint8_t number)
        : camera_(std::move(camera)), number_(number)
    {
    }

    std::uint8_t InterfaceNumber() const override { return number_; }
    UsbStatus Open() override { return kUsbSuccess; }
    UsbStatus Close() override { return kUsbSuccess; }

    UsbStatus ControlRequest(DeviceRequest& request) override
    {
        // Zeroed first, so a request refused before any transfer reports no bytes done.
        request.wLenDone = 0;
        // This check comes first, so after the first hand-over even requests the driver could
        // serve go through libusb.
        if (camera_->fallback.Taken())
            return camera_->fallback.ControlRequest(number_, request);
        const bool in = request.bmRequestType == kRequestClassInterfaceIn;
        // Only class requests to an interface, in or out, fit the node's query. Standard, vendor
        // and endpoint requests are passed on.
        if (!in && request.bmRequestType != kRequestClassInterfaceOut)
            return camera_->PassOn(number_, request, "not a class request to the interface");
        const auto unit = static_cast<std::uint8_t>(request.wIndex >> 8);
        const auto selector = static_cast<std::uint8_t>(request.wValue >> 8);
        // A unit of 0 (wIndex high byte zero) addresses the interface itself, which a
        // unit/selector query cannot name.
        if (unit == 0)
            return camera_->PassOn(number_, request, "a request to the interface itself");
        if (request.wLength > 0 && !request.pData)
            return kUsbBadArgument;

        // The driver asks the camera in the size it learnt; the camera would
        // answer a longer read with as many bytes and a shorter one with the
        // first of them.
        std::uint16_t size = request.bRequest == kVideoGetLen ? 2 : request.bRequest == kVideoGetInfo ? 1 : 0;
        // GET_LEN always moves 2 bytes and GET_INFO 1, so only the other requests need the learnt
        // size. For example, a GET_CUR to a control learnt as 4 bytes queries 4 bytes.
        if (size == 0) {
            const QueryResult known = camera_->Size(unit, selector, size);
            // A refusal (see NotPassedThrough) goes to libusb with the errno text as the reason.
            // Any other failure is returned as it is.
            if (known.NotPassedThrough())
                return camera_->PassOn(number_, request, std::strerror(known.error));
            if (known.status != kUsbSuccess)
                return known.status;
        }
        // A write must match the size exactly. For example, a SET_CUR of 3 bytes to a control
        // learnt as 4 bytes goes to libusb.
        if (!in && request.wLength != size)
            return camera_->PassOn(number_, request, "its length differs from the control's");

        // The query runs on its own buffer in the learnt size, because on a read wLength may be
        // shorter or longer than that size.
        std::vector<std::uint8_t> data(size);
        if (!in && size > 0)
            std::memcpy(data.data(), request.pData, size);
        const QueryResult result = camera_->node.Query(unit, selector, request.bRequest, size, data.data());
        if (result.NotPassedThrough())
            return camera_->PassOn(number_, request, std::strerror(result.error));
        if (result.status != kUsbSuccess)
            return result.status;
        // A read copies no more than the caller asked for. With size 8, a wLength of 4 copies 4
        // bytes and a wLength of 64 copies 8. A write reports the whole size.
        const std::size_t count = in ? std::min<std::size_t>(size, request.wLength) : size;
        if (in && count > 0)
            std::memcpy(request.pData, data.data(), count);
        request.wLenDone = static_cast<std::uint32_t>(count);
        return kUsbSuccess;
    }

private:
    std::shared_ptr<OpenedCamera> camera_;
    std::uint8_t number_;
};

// Answers standard requests from the kernel's cached descriptors and goes to libusb only for what
// they cannot answer. It creates interfaces only for VideoControl numbers.
class VideoDriverDevice final : public IUsbDevice {
public:
    explicit VideoDriverDevice(std::shared_ptr<OpenedCamera> camera) : camera_(std::move(camera)) {}

    const UsbDeviceProperties& Properties() const override { return camera_->camera.properties; }

    UsbStatus DeviceRequest(usb::DeviceRequest& request) override
    {
        const UsbStatus status = camera_->descriptors.Answer(request);
        if (status != kUsbUnsupported)
            return status;
        // Reaching libusb here marks the fallback taken, so a device request the cache cannot
        // answer also moves later interface requests to libusb.
        return camera_->fallback.Available() ? camera_->fallback.DeviceRequest(request) : status;
    }

    std::vector<std::uint8_t> FindInterfaces(std::uint8_t interfaceClass, std::uint8_t subclass) override
    {
        return camera_->descriptors.FindInterfaces(interfaceClass, subclass);
    }

    // Each call makes a new VideoDriverInterface on the same shared OpenedCamera. Any other
    // interface number is unsupported, even when a fallback exists.
    UsbStatus CreateInterface(std::uint8_t number, std::unique_ptr<IUsbInterface>& interface) override
    {
        // The video node speaks for the VideoControl interface alone.
        const auto control = camera_->descriptors.FindInterfaces(kClassVideo, kSubclassVideoControl);
        if (std::find(control.begin(), control.end(), number) == control.end())
            return kUsbUnsupported;
        interface = std::make_unique<VideoDriverInterface>(camera_, number);
        return kUsbSuccess;
    }

private:
    std::shared_ptr<OpenedCamera> camera_;
};

// The service for one udev-listed camera that has a video node. Open yields a VideoDriverDevice,
// or the fallback's device when the node cannot be opened.
class VideoDriverService final : public IUsbService {
public:
    VideoDriverService(UdevCamera camera, std::unique_ptr<IUsbService> fallback, std::shared_ptr<CameraLocks> locks)
        : camera_(std::move(camera)), fallback_(std::move(fallback)), locks_(std::move(locks))
    {
    }

    const UsbDeviceProperties& Properties() const override { return camera_.properties; }

    UsbStatus Open(std::unique_ptr<IUsbDevice>& device) override
    {
        // The camera's lock is taken before anything else. If it is held elsewhere, the result is
        // kUsbExclusiveAccess.
        if (!locks_->Lock(camera_.place))
            return kUsbExclusiveAccess;
        auto descriptors = CachedDescriptors::Read(camera_.sysPath);
        if (!descriptors)
            return kUsbNoDevice;
        VideoNode node;
        // Match builds this service only for cameras with a video node, so the optional path is
        // set.
        const QueryResult result = VideoNode::Open(*camera_.videoNode, node);
        if (result.status != kUsbSuccess) {
            const std::string reason = *camera_.videoNode + ": " + std::strerror(result.error);
            // VideoNode::Open reports a vanished node as no device, so a camera that is gone fails
            // outright. Other errors, such as a denied open, go to libusb when a fallback exists.
            if (result.status == kUsbNoDevice || !fallback_) {
                ReportDiagnostic(DiagnosticLevel::Error, "USB: unable to open the video device of the " +
                                                             CameraName(camera_) + ", " + reason + ".");
                return result.status;
            }
            ReportDiagnostic(DiagnosticLevel::Info, "USB: the " + CameraName(camera_) +
                                                        " goes through libusb: unable to open its video device, " +
                                                        reason + ".");
            return fallback_->Open(device);
        }
        // Shared so that each interface keeps the node, descriptors and fallback alive after the
        // device object is gone.
        auto opened =
            std::make_shared<OpenedCamera>(camera_, std::move(*descriptors), std::move(node), std::move(fallback_));
        device = std::make_unique<VideoDriverDevice>(std::move(opened));
        return kUsbSuccess;
    }

private:
    UdevCamera camera_;
    // Handed to the first open: the layers above open a service once.
    std::unique_ptr<IUsbService> fallback_;
    std::shared_ptr<CameraLocks> locks_;
};

} // namespace

// Holds the fallback host and the shared locks, both given to each service. It also holds the
// subscribers and, under the mutex, the reported lines and the lazily started monitor.
struct UvcVideoHost::Impl {
    std::shared_ptr<IUsbHost> fallback;
    std::shared_ptr<CameraLocks> locks;
    UsbSubscribers subscribers;

    std::mutex mutex;
    std::set<std::string> reported;
    std::unique_ptr<UdevMonitor> monitor;

    // Which path a camera takes, said once for each camera and path.
    void Report(DiagnosticLevel level, const UdevCamera& camera, const std::string& text)
    {
        {
            std::lock_guard lock(mutex);
            // The key is lockName plus text. Matching the same camera again with the same text
            // logs nothing, but a change of path or reason logs again.
            if (!reported.insert(camera.place.lockName + text).second)
                return;
        }
        ReportDiagnostic(level, "USB: the " + CameraName(camera) + " " + text);
    }
};

UvcVideoHost::UvcVideoHost(std::shared_ptr<IUsbHost> fallback, std::shared_ptr<CameraLocks> locks)
    : impl_(std::make_unique<Impl>())
{
    impl_->fallback = std::move(fallback);
    impl_->locks = std::move(locks);
}

UvcVideoHost::~UvcVideoHost()
{
    // The monitor's thread reports to the subscribers; it stops first.
    impl_->monitor.reset();
}

std::vector<std::unique_ptr<IUsbService>> UvcVideoHost::Match(const UsbMatch& match)
{
    std::vector<std::unique_ptr<IUsbService>> others;
    // The fallback is matched first, so each udev camera can claim libusb's service at the same
    // location.
    if (impl_->fallback)
        others = impl_->fallback->Match(match);
    // Moves the service out, so the null left behind is skipped both by this search and by the
    // later loop.
    auto takeOther = [&others](std::uint32_t location) {
        const auto found = std::find_if(others.begin(), others.end(), [location](const auto& service) {
            return service && service->Properties().locationId == location;
        });
        return found == others.end() ? nullptr : std::move(*found);
    };

    std::vector<std::unique_ptr<IUsbService>> services;
    for (auto& camera : ListUdevCameras(match.vendorId, match.productId)) {
        // The service is claimed before the interface-class filter, so a camera filtered out also
        // keeps its libusb service out of the results.
        auto other = takeOther(camera.properties.locationId);
        if (match.interfaceClass) {
            const auto descriptors = CachedDescriptors::Read(camera.sysPath);
            // Descriptors that cannot be read exclude the camera when a class is asked for.
            if (!descriptors || descriptors->FindInterfaces(*match.interfaceClass).empty())
                continue;
        }
        if (camera.videoNode) {
            impl_->Report(DiagnosticLevel::Info, camera, "goes through the video driver (" + *camera.videoNode + ").");
            // libusb's service for the same location travels inside as its fallback, possibly
            // null.
            services.push_back(std::make_unique<VideoDriverService>(std::move(camera), std::move(other), impl_->locks));
        } else if (other) {
            impl_->Report(DiagnosticLevel::Info, camera,
                          "goes through libusb: it has no video node (recovery mode, or the video driver is not "
                          "bound to it).");
            services.push_back(std::move(other));
        } else {
            impl_->Report(DiagnosticLevel::Warning, camera,
                          "is left out: it has no video node, and CORVA_USB_BACKEND=uvcvideo allows no other path.");
        }
    }
    // What udev did not list, libusb may still reach.
    for (auto& other : others) {
        if (other)
            services.push_back(std::move(other));
    }
    // Both sources end up ordered by location. The stable sort keeps the insertion order for equal
    // locations.
    std::stable_sort(services.begin(), services.end(), [](const auto& a, const auto& b) {
        return a->Properties().locationId < b->Properties().locationId;
    });
    return services;
}

// The subscriber is added before the monitor exists, so the monitor's first event already reaches
// it. The monitor is created once, under the mutex, and holds a raw Impl pointer; this is valid
// because the destructor stops the monitor first.
std::unique_ptr<UsbSubscription> UvcVideoHost::Subscribe(std::uint16_t vendorId, UsbEventHandler handler)
{
    auto subscription = impl_->subscribers.Add(vendorId, std::move(handler));
    std::lock_guard lock(impl_->mutex);
    if (!impl_->monitor) {
        impl_->monitor =
            std::make_unique<UdevMonitor>([impl = impl_.get()](UsbEvent event, const UsbDeviceProperties& properties) {
                impl->subscribers.Notify(event, properties);
            });
    }
    return subscription;
}

} // namespace corvane::platform::usb::uvcvideo
