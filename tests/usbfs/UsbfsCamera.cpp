#include "usbfs/UsbfsCamera.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace corvane::test {

namespace emulated = platform::usb::emulated;

namespace {

constexpr std::size_t kSetupSize = 8;
constexpr std::uint8_t kDirectionIn = 0x80;
constexpr std::uint8_t kRecipientMask = 0x1F;
constexpr std::uint8_t kRecipientInterface = 0x01;
constexpr std::uint8_t kDescriptorInterface = 0x04;
constexpr const char* kVideoDriver = "uvcvideo";
constexpr const char* kUsbfs = "usbfs";
constexpr std::uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                        USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

struct Unref {
    void operator()(UMockdevIoctlData* data) const { g_object_unref(data); }
};
using DataPtr = std::unique_ptr<UMockdevIoctlData, Unref>;

// The memory the ioctl's argument points to, copied from the client; changes
// go back to it when the ioctl completes.
DataPtr Resolve(UMockdevIoctlData* data, std::size_t offset, std::size_t length)
{
    GError* error = nullptr;
    DataPtr resolved(umockdev_ioctl_data_resolve(data, offset, length, &error));
    if (error)
        g_error_free(error);
    return resolved;
}

std::uint16_t Little16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::vector<std::uint8_t> InterfaceNumbers(const std::vector<std::uint8_t>& configuration)
{
    std::vector<std::uint8_t> numbers;
    for (std::size_t at = 0; at + 2 < configuration.size() && configuration[at] != 0; at += configuration[at]) {
        if (configuration[at + 1] == kDescriptorInterface && at + 3 < configuration.size() &&
            std::find(numbers.begin(), numbers.end(), configuration[at + 2]) == numbers.end())
            numbers.push_back(configuration[at + 2]);
    }
    return numbers;
}

} // namespace

UsbfsCamera::UsbfsCamera(std::shared_ptr<emulated::VirtualCamera> camera)
    : camera_(std::move(camera)), handler_(umockdev_ioctl_base_new()),
      interfaces_(InterfaceNumbers(camera_->ConfigurationDescriptor()))
{
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&UsbfsCamera::OnIoctl), this);
    g_signal_connect(handler_, "client-vanished", G_CALLBACK(&UsbfsCamera::OnVanished), this);
}

UsbfsCamera::~UsbfsCamera()
{
    g_signal_handlers_disconnect_by_data(handler_, this);
    g_object_unref(handler_);
    for (auto& [client, urbs] : completed_) {
        for (auto* urb : urbs)
            g_object_unref(urb);
    }
}

void UsbfsCamera::Enumerated(const std::string& devnode, std::uint64_t connection)
{
    std::lock_guard lock(mutex_);
    Node node;
    node.connection = connection;
    for (auto number : interfaces_)
        node.drivers[number] = kVideoDriver;
    nodes_[devnode] = std::move(node);
    currentNode_ = devnode;
}

void UsbfsCamera::OnConnectionChange(std::function<void()> callback)
{
    std::lock_guard lock(mutex_);
    onConnectionChange_ = std::move(callback);
}

std::string UsbfsCamera::Driver(std::uint8_t interface)
{
    std::lock_guard lock(mutex_);
    const auto node = nodes_.find(currentNode_);
    if (node == nodes_.end())
        return "";
    const auto driver = node->second.drivers.find(interface);
    return driver == node->second.drivers.end() ? "" : driver->second;
}

std::vector<UsbfsIoctl> UsbfsCamera::Ioctls()
{
    std::lock_guard lock(mutex_);
    return ioctls_;
}

void UsbfsCamera::ClearIoctls()
{
    std::lock_guard lock(mutex_);
    ioctls_.clear();
}

int UsbfsCamera::DriverDetaches()
{
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& [devnode, node] : nodes_)
        count += node.detaches;
    return count;
}

int UsbfsCamera::DriverAttaches()
{
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& [devnode, node] : nodes_)
        count += node.attaches;
    return count;
}

gboolean UsbfsCamera::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    auto* camera = static_cast<UsbfsCamera*>(self);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    const std::uint64_t before = camera->camera_->Connection();
    const int error = camera->Handle(client, request);
    std::function<void()> onChange;
    {
        std::lock_guard lock(camera->mutex_);
        camera->ioctls_.push_back(UsbfsIoctl{request, error});
        onChange = camera->onConnectionChange_;
    }
    umockdev_ioctl_client_complete(client, error ? -1 : 0, error);
    if (onChange && camera->camera_->Connection() != before)
        onChange();
    return TRUE;
}

void UsbfsCamera::OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    // Closing the file releases what it claimed; the kernel driver stays
    // detached until someone attaches it.
    auto* camera = static_cast<UsbfsCamera*>(self);
    std::lock_guard lock(camera->mutex_);
    for (auto& [devnode, node] : camera->nodes_) {
        for (auto claim = node.claims.begin(); claim != node.claims.end();) {
            if (claim->second == client) {
                node.drivers[claim->first] = "";
                claim = node.claims.erase(claim);
            } else {
                ++claim;
            }
        }
    }
    const auto urbs = camera->completed_.find(client);
    if (urbs != camera->completed_.end()) {
        for (auto* urb : urbs->second)
            g_object_unref(urb);
        camera->completed_.erase(urbs);
    }
}

bool UsbfsCamera::Current(const Node& node)
{
    return node.connection != 0 && node.connection == camera_->Connection();
}

int UsbfsCamera::Handle(UMockdevIoctlClient* client, unsigned long request)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const std::string devnode = umockdev_ioctl_client_get_devnode(client);
    std::unique_lock lock(mutex_);
    const auto found = nodes_.find(devnode);
    Node* node = found == nodes_.end() ? nullptr : &found->second;
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY)
        return ReapUrb(client, node && Current(*node) ? node : nullptr, arg);
    // Every other request on a device that left the bus fails so.
    if (!node || !Current(*node))
        return ENODEV;

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        const auto data = Resolve(arg, 0, sizeof(std::uint32_t));
        if (!data)
            return EFAULT;
        std::memcpy(data->data, &kCapabilities, sizeof kCapabilities);
        return 0;
    }
    case USBDEVFS_GETDRIVER: {
        const auto data = Resolve(arg, 0, sizeof(usbdevfs_getdriver));
        if (!data)
            return EFAULT;
        auto* getDriver = reinterpret_cast<usbdevfs_getdriver*>(data->data);
        const auto driver = node->drivers.find(static_cast<std::uint8_t>(getDriver->interface));
        if (driver == node->drivers.end())
            return EINVAL;
        if (driver->second.empty())
            return ENODATA;
        std::memset(getDriver->driver, 0, sizeof getDriver->driver);
        std::strncpy(getDriver->driver, driver->second.c_str(), USBDEVFS_MAXDRIVERNAME);
        return 0;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE: {
        const auto data = Resolve(arg, 0, sizeof(unsigned));
        if (!data)
            return EFAULT;
        unsigned interface = 0;
        std::memcpy(&interface, data->data, sizeof interface);
        return request == USBDEVFS_CLAIMINTERFACE ? Claim(*node, client, interface)
                                                  : Release(*node, client, interface);
    }
    case USBDEVFS_DISCONNECT_CLAIM: {
        const auto data = Resolve(arg, 0, sizeof(usbdevfs_disconnect_claim));
        if (!data)
            return EFAULT;
        const auto* claim = reinterpret_cast<const usbdevfs_disconnect_claim*>(data->data);
        const auto driver = node->drivers.find(static_cast<std::uint8_t>(claim->interface));
        if (driver == node->drivers.end())
            return EINVAL;
        const bool named = driver->second == std::string(claim->driver, strnlen(claim->driver, sizeof claim->driver));
        const bool disconnect = !driver->second.empty() && driver->second != kUsbfs &&
                                (!(claim->flags & USBDEVFS_DISCONNECT_CLAIM_IF_DRIVER) || named) &&
                                (!(claim->flags & USBDEVFS_DISCONNECT_CLAIM_EXCEPT_DRIVER) || !named);
        if (disconnect) {
            driver->second.clear();
            ++node->detaches;
        }
        return Claim(*node, client, claim->interface);
    }
    case USBDEVFS_IOCTL: {
        const auto data = Resolve(arg, 0, sizeof(usbdevfs_ioctl));
        if (!data)
            return EFAULT;
        const auto* command = reinterpret_cast<const usbdevfs_ioctl*>(data->data);
        return KernelDriverIoctl(*node, command->ifno, static_cast<unsigned long>(command->ioctl_code));
    }
    case USBDEVFS_SUBMITURB: {
        const auto data = Resolve(arg, 0, sizeof(usbdevfs_urb));
        if (!data)
            return EFAULT;
        return SubmitUrb(client, *node, data.get(), lock);
    }
    case USBDEVFS_DISCARDURB:
        // URBs complete as they are submitted: none is left to discard.
        return EINVAL;
    default:
        return ENOTTY;
    }
}

int UsbfsCamera::Claim(Node& node, const void* client, unsigned interface)
{
    const auto driver = node.drivers.find(static_cast<std::uint8_t>(interface));
    if (interface > 0xFF || driver == node.drivers.end())
        return ENOENT;
    const auto claim = node.claims.find(static_cast<std::uint8_t>(interface));
    if (claim != node.claims.end())
        return claim->second == client ? 0 : EBUSY;
    // The interface belongs to another driver (uvcvideo) until it is let go.
    if (!driver->second.empty())
        return EBUSY;
    node.claims[static_cast<std::uint8_t>(interface)] = client;
    driver->second = kUsbfs;
    return 0;
}

int UsbfsCamera::Release(Node& node, const void* client, unsigned interface)
{
    const auto claim = node.claims.find(static_cast<std::uint8_t>(interface));
    if (interface > 0xFF || claim == node.claims.end() || claim->second != client)
        return EINVAL;
    node.claims.erase(claim);
    node.drivers[static_cast<std::uint8_t>(interface)].clear();
    return 0;
}

int UsbfsCamera::KernelDriverIoctl(Node& node, int interface, unsigned long code)
{
    const auto driver = node.drivers.find(static_cast<std::uint8_t>(interface));
    if (interface < 0 || interface > 0xFF || driver == node.drivers.end())
        return EINVAL;
    if (code == USBDEVFS_DISCONNECT) {
        if (driver->second.empty())
            return ENODATA;
        driver->second.clear();
        node.claims.erase(static_cast<std::uint8_t>(interface));
        ++node.detaches;
        return 0;
    }
    if (code == USBDEVFS_CONNECT) {
        if (!driver->second.empty())
            return EBUSY;
        driver->second = kVideoDriver;
        ++node.attaches;
        return 0;
    }
    return ENOTTY;
}

int UsbfsCamera::SubmitUrb(UMockdevIoctlClient* client, Node& node, UMockdevIoctlData* urbData,
                           std::unique_lock<std::mutex>& lock)
{
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->endpoint != 0 || urb->buffer_length < 8)
        return EINVAL;
    const auto buffer = Resolve(urbData, offsetof(usbdevfs_urb, buffer), static_cast<std::size_t>(urb->buffer_length));
    if (!buffer)
        return EFAULT;
    std::uint8_t* bytes = buffer->data;
    const emulated::SetupPacket setup{bytes[0], bytes[1], Little16(bytes + 2), Little16(bytes + 4),
                                      Little16(bytes + 6)};
    if (kSetupSize + setup.wLength > static_cast<std::size_t>(urb->buffer_length))
        return EINVAL;

    // A request to an interface needs it claimed; the kernel claims it on
    // the file's behalf when no other driver holds it.
    if ((setup.bmRequestType & kRecipientMask) == kRecipientInterface) {
        const int claimed = Claim(node, client, setup.wIndex & 0xFF);
        if (claimed != 0)
            return claimed;
    }

    const bool in = (setup.bmRequestType & kDirectionIn) != 0;
    std::span<const std::uint8_t> out;
    if (!in)
        out = std::span<const std::uint8_t>(bytes + kSetupSize, setup.wLength);
    // The camera may take its time (latency on the clock); the testbed must
    // be able to follow other cameras meanwhile.
    const std::uint64_t connection = node.connection;
    lock.unlock();
    const auto reply = camera_->Transfer(connection, setup, out);
    lock.lock();
    switch (reply.kind) {
    case emulated::CameraReply::Kind::Data: {
        std::size_t length = setup.wLength;
        if (in) {
            length = std::min<std::size_t>(reply.data.size(), setup.wLength);
            std::copy_n(reply.data.begin(), length, bytes + kSetupSize);
        }
        urb->status = 0;
        urb->actual_length = static_cast<int>(length);
        break;
    }
    case emulated::CameraReply::Kind::Stall:
        urb->status = -EPIPE;
        urb->actual_length = 0;
        break;
    case emulated::CameraReply::Kind::Gone:
        urb->status = -ESHUTDOWN;
        urb->actual_length = 0;
        break;
    }
    completed_[client].push_back(static_cast<UMockdevIoctlData*>(g_object_ref(urbData)));
    return 0;
}

int UsbfsCamera::ReapUrb(UMockdevIoctlClient* client, Node* node, UMockdevIoctlData* arg)
{
    auto queue = completed_.find(client);
    if (queue == completed_.end() || queue->second.empty())
        return node ? EAGAIN : ENODEV;
    const auto data = Resolve(arg, 0, sizeof(void*));
    if (!data)
        return EFAULT;
    DataPtr urb(queue->second.front());
    queue->second.erase(queue->second.begin());
    // The URB's own memory in the client, with what the transfer left in it.
    umockdev_ioctl_data_set_ptr(data.get(), 0, urb.get());
    return 0;
}

} // namespace corvane::test
