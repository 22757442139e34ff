/*
 * Emulates the kernel's usbfs side of one virtual camera for umockdev clients. Ioctls arrive
 * through OnIoctl and are handled under one mutex against per-devnode Node records, which hold the
 * enumeration stage, each interface's driver name and each file's claims; the client is completed
 * after the lock is dropped. Submitted control URBs wait in a queue until the sender thread takes
 * them one at a time, runs them on the VirtualCamera with the mutex released, and moves them to
 * the submitting client's completed list, where reaps collect them. Enumerated, Advance and
 * Removed follow the device node through enumeration and unplug, binding or releasing the emulated
 * uvcvideo driver and its UvcVideoNode. HoldTransfers keeps URBs queued, and DiscardUrb cancels a
 * queued or in-flight one.
 */
#include "usbfs/UsbfsCamera.h"

#include "product/UsbIds.h"
#include "usbfs/UmockdevData.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace corvane::test {

namespace {

// A control URB's buffer starts with the 8-byte setup packet; the data to or from the camera
// follows it.
constexpr std::size_t kSetupSize = 8;
// Bits of bmRequestType as the USB standard lays them out: direction, type and recipient.
constexpr std::uint8_t kDirectionIn = 0x80;
constexpr std::uint8_t kTypeMask = 0x60;
constexpr std::uint8_t kTypeVendor = 0x40;
constexpr std::uint8_t kRecipientMask = 0x1F;
constexpr std::uint8_t kRecipientInterface = 0x01;
// Descriptor type of an interface descriptor, and the UVC subclass of a video control interface.
constexpr std::uint8_t kDescriptorInterface = 0x04;
constexpr std::uint8_t kSubclassVideoControl = 0x01;
// Interfaces a file can claim: the bits of an unsigned long.
constexpr unsigned kClaimableInterfaces = 8 * sizeof(unsigned long);
constexpr const char* kVideoDriver = "uvcvideo";
constexpr const char* kUsbfs = "usbfs";
// Answer to USBDEVFS_GET_CAPABILITIES: the kernel features the emulated device reports.
constexpr std::uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                        USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

// Reads a little-endian 16-bit field, e.g. the bytes 0x34 0x12 give 0x1234.
std::uint16_t Little16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Splits the 8 setup bytes into bmRequestType, bRequest, wValue, wIndex and wLength.
emulation::SetupPacket SetupOf(const std::uint8_t* bytes)
{
    return {bytes[0], bytes[1], Little16(bytes + 2), Little16(bytes + 4), Little16(bytes + 6)};
}

// Maps interface number to subclass by walking the configuration descriptor one descriptor at a
// time by its length byte. Interface descriptors carry the number at offset 2 and the subclass at
// offset 6; emplace keeps the first one seen, so alternate settings do not change the entry.
std::map<std::uint8_t, std::uint8_t> InterfaceSubclasses(const std::vector<std::uint8_t>& configuration)
{
    std::map<std::uint8_t, std::uint8_t> subclasses;
    // A zero length byte ends the walk, since it would never advance; so do fewer than three bytes
    // left.
    for (std::size_t at = 0; at + 2 < configuration.size() && configuration[at] != 0; at += configuration[at]) {
        if (configuration[at + 1] == kDescriptorInterface && at + 6 < configuration.size())
            subclasses.emplace(configuration[at + 2], configuration[at + 6]);
    }
    return subclasses;
}

} // namespace

// Registers this object as the signal data of both handlers and starts the sender thread, which
// waits until a URB is queued.
UsbfsCamera::UsbfsCamera(std::shared_ptr<emulation::VirtualCamera> camera)
    : camera_(std::move(camera)), handler_(umockdev_ioctl_base_new()),
      interfaces_(InterfaceSubclasses(camera_->ConfigurationDescriptor()))
{
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&UsbfsCamera::OnIoctl), this);
    g_signal_connect(handler_, "client-vanished", G_CALLBACK(&UsbfsCamera::OnVanished), this);
    sender_ = std::thread([this] { Send(); });
}

// The sender stops first, since it may be inside a camera transfer and touches the queues; the
// signals are disconnected next so no ioctl reaches a freed object, and the URBs still held are
// unreferenced last.
UsbfsCamera::~UsbfsCamera()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    sender_.join();
    g_signal_handlers_disconnect_by_data(handler_, this);
    g_object_unref(handler_);
    for (auto& urb : pending_)
        Free(urb);
    for (auto& [client, urbs] : completed_) {
        for (auto* urb : urbs)
            g_object_unref(urb);
    }
}

// Records a fresh node for the devnode, replacing one of that name. Configured stages start with
// every interface driverless, Bound also binds uvcvideo, and the devnode becomes current, which
// Stage, Driver and VideoNode follow.
void UsbfsCamera::Enumerated(const std::string& devnode, std::uint64_t connection, EnumerationStage stage)
{
    std::lock_guard lock(mutex_);
    Node node;
    node.devnode = devnode;
    node.connection = connection;
    node.stage = stage;
    if (stage != EnumerationStage::Unconfigured) {
        for (const auto& [number, subclass] : interfaces_)
            node.drivers[number] = "";
    }
    if (stage == EnumerationStage::Bound)
        BindVideoDriver(node);
    nodes_[devnode] = std::move(node);
    currentNode_ = devnode;
}

// Moves the current node forward only; an equal or earlier stage is ignored. emplace leaves driver
// slots already set, so claims made earlier survive.
void UsbfsCamera::Advance(EnumerationStage stage)
{
    std::lock_guard lock(mutex_);
    const auto found = nodes_.find(currentNode_);
    if (found == nodes_.end() || found->second.stage >= stage)
        return;
    Node& node = found->second;
    node.stage = stage;
    for (const auto& [number, subclass] : interfaces_)
        node.drivers.emplace(number, "");
    if (stage == EnumerationStage::Bound)
        BindVideoDriver(node);
}

EnumerationStage UsbfsCamera::Stage()
{
    std::lock_guard lock(mutex_);
    const auto found = nodes_.find(currentNode_);
    return found == nodes_.end() ? EnumerationStage::Unconfigured : found->second.stage;
}

// The node is marked, not erased, so reaps and the transfer under way can still find it and answer
// ENODEV or -ESHUTDOWN.
void UsbfsCamera::Removed(const std::string& devnode)
{
    std::lock_guard lock(mutex_);
    const auto found = nodes_.find(devnode);
    if (found == nodes_.end())
        return;
    found->second.removed = true;
    if (found->second.video)
        found->second.video->Unregister(nullptr);
    // The host controller gives back what was still queued for the device.
    for (auto urb = pending_.begin(); urb != pending_.end();) {
        if (urb->devnode == devnode) {
            // The URB the sender holds is not in pending_ and ends in Send.
            Complete(*urb, -ESHUTDOWN);
            urb = pending_.erase(urb);
        } else {
            ++urb;
        }
    }
    changed_.notify_all();
}

void UsbfsCamera::OnChange(std::function<void()> callback)
{
    std::lock_guard lock(mutex_);
    onChange_ = std::move(callback);
}

std::shared_ptr<UvcVideoNode> UsbfsCamera::VideoNode()
{
    std::lock_guard lock(mutex_);
    const auto node = nodes_.find(currentNode_);
    return node == nodes_.end() || node->second.removed ? nullptr : node->second.video;
}

void UsbfsCamera::AfterIoctl(std::function<void(const UsbfsIoctl&)> callback)
{
    std::lock_guard lock(mutex_);
    afterIoctl_ = std::move(callback);
}

void UsbfsCamera::HoldTransfers(bool hold)
{
    {
        std::lock_guard lock(mutex_);
        hold_ = hold;
    }
    changed_.notify_all();
}

std::size_t UsbfsCamera::PendingTransfers()
{
    std::lock_guard lock(mutex_);
    // Counts the URB the sender holds as well, so a request that already reached the camera still
    // shows as waiting.
    return pending_.size() + (inFlight_ ? 1 : 0);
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
    // Sums over every node this camera has had, so detaches made before a re-enumeration still
    // count.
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

// Handles one ioctl under the mutex and logs it. early marks a non-blocking reap that found
// nothing while the client still had a URB queued or in flight. If handling bound or dropped the
// current node's video node, onChange_ runs after the unlock and before the client gets its
// answer; afterIoctl_ runs after the completion. Both callbacks are copied under the lock.
gboolean UsbfsCamera::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    auto* camera = static_cast<UsbfsCamera*>(self);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    std::unique_lock lock(camera->mutex_);
    const auto current = camera->nodes_.find(camera->currentNode_);
    const auto videoBefore = current == camera->nodes_.end() ? nullptr : current->second.video;
    const Answer answer = camera->Handle(client, request, lock);
    const bool early = request == USBDEVFS_REAPURBNDELAY && answer.error == EAGAIN && camera->HasTransfers(client);
    const UsbfsIoctl ioctl{request, answer.error, early};
    camera->ioctls_.push_back(ioctl);
    const auto after = camera->afterIoctl_;
    const auto videoAfter = current == camera->nodes_.end() ? nullptr : current->second.video;
    const auto changed = videoBefore != videoAfter ? camera->onChange_ : nullptr;
    lock.unlock();
    if (changed)
        changed();
    // An error completes with -1 and errno set, otherwise with the result, e.g. 1 for a CONNECT
    // that bound a driver.
    umockdev_ioctl_client_complete(client, answer.error ? -1 : answer.result, answer.error);
    if (after)
        after(ioctl);
    return TRUE;
}

void UsbfsCamera::OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    // Closing the file releases what it claimed and kills its URBs; the
    // kernel driver stays detached until someone attaches it.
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
    for (auto urb = camera->pending_.begin(); urb != camera->pending_.end();) {
        if (urb->client == client) {
            Free(*urb);
            urb = camera->pending_.erase(urb);
        } else {
            ++urb;
        }
    }
    // The URB the sender holds cannot be freed here; marking it forgotten makes Complete free it
    // instead of queueing it for a client that has gone.
    if (camera->inFlight_ && camera->inFlight_->client == client)
        camera->inFlight_->forgotten = true;
    const auto urbs = camera->completed_.find(client);
    if (urbs != camera->completed_.end()) {
        for (auto* urb : urbs->second)
            g_object_unref(urb);
        camera->completed_.erase(urbs);
    }
}

// Dispatches one usbfs request. The node is null for an unknown or removed devnode, which answers
// ENODEV for every request but the reaps. Argument memory is resolved from the client, and a
// failed read answers EFAULT.
UsbfsCamera::Answer UsbfsCamera::Handle(UMockdevIoctlClient* client, unsigned long request,
                                        std::unique_lock<std::mutex>& lock)
{
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const std::string devnode = umockdev_ioctl_client_get_devnode(client);
    const auto found = nodes_.find(devnode);
    Node* node = found == nodes_.end() || found->second.removed ? nullptr : &found->second;
    // Reaps are allowed after a disconnect, and give what completed.
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY)
        return {0, ReapUrb(client, node, arg)};
    if (!node)
        return {0, ENODEV};

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        const auto data = ResolveIoctlData(arg, 0, sizeof(std::uint32_t));
        if (!data)
            return {0, EFAULT};
        // Written into the resolved copy, which goes back to the client when the ioctl completes.
        std::memcpy(data->data, &kCapabilities, sizeof kCapabilities);
        return {};
    }
    case USBDEVFS_GETDRIVER: {
        const auto data = ResolveIoctlData(arg, 0, sizeof(usbdevfs_getdriver));
        if (!data)
            return {0, EFAULT};
        auto* getDriver = reinterpret_cast<usbdevfs_getdriver*>(data->data);
        const auto driver = node->drivers.find(static_cast<std::uint8_t>(getDriver->interface));
        // An interface above 0xFF, one not in the configuration, or one without a driver answers
        // ENODATA.
        if (getDriver->interface > 0xFF || driver == node->drivers.end() || driver->second.empty())
            return {0, ENODATA};
        std::memset(getDriver->driver, 0, sizeof getDriver->driver);
        // The driver array has one byte more than the copy limit, so after the memset the name
        // stays terminated.
        std::strncpy(getDriver->driver, driver->second.c_str(), USBDEVFS_MAXDRIVERNAME);
        return {};
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE: {
        const auto data = ResolveIoctlData(arg, 0, sizeof(unsigned));
        if (!data)
            return {0, EFAULT};
        unsigned interface = 0;
        std::memcpy(&interface, data->data, sizeof interface);
        return {0, request == USBDEVFS_CLAIMINTERFACE ? Claim(*node, client, interface)
                                                      : Release(*node, client, interface)};
    }
    case USBDEVFS_DISCONNECT_CLAIM:
        return {0, DisconnectClaim(*node, client, arg)};
    case USBDEVFS_IOCTL: {
        const auto data = ResolveIoctlData(arg, 0, sizeof(usbdevfs_ioctl));
        if (!data)
            return {0, EFAULT};
        const auto* command = reinterpret_cast<const usbdevfs_ioctl*>(data->data);
        // Only the interface number and the kernel-driver code are read; data the command points
        // to is not looked at.
        return KernelDriverIoctl(*node, command->ifno, static_cast<unsigned long>(command->ioctl_code));
    }
    case USBDEVFS_SUBMITURB:
        return {0, SubmitUrb(client, devnode, *node, arg)};
    case USBDEVFS_DISCARDURB:
        return {0, DiscardUrb(client, arg, lock)};
    default:
        return {0, ENOTTY};
    }
}

// Claiming again from the same file succeeds with no change. An interface outside the
// configuration, or any interface before configuration, answers ENOENT; one held by a driver
// answers EBUSY. Otherwise the file owns it and its driver reads usbfs.
int UsbfsCamera::Claim(Node& node, const void* client, unsigned interface)
{
    if (interface >= kClaimableInterfaces)
        return EINVAL;
    const auto claim = node.claims.find(static_cast<std::uint8_t>(interface));
    if (claim != node.claims.end() && claim->second == client)
        return 0;
    const auto driver = node.drivers.find(static_cast<std::uint8_t>(interface));
    if (driver == node.drivers.end())
        return ENOENT;
    // Another driver (uvcvideo, or usbfs for another file) holds it.
    if (!driver->second.empty())
        return EBUSY;
    node.claims[static_cast<std::uint8_t>(interface)] = client;
    driver->second = kUsbfs;
    return 0;
}

// Only the file that claimed an interface can release it; others get EINVAL. The driver slot is
// left empty afterwards.
int UsbfsCamera::Release(Node& node, const void* client, unsigned interface)
{
    if (interface >= kClaimableInterfaces)
        return EINVAL;
    if (!node.drivers.count(static_cast<std::uint8_t>(interface)))
        return ENOENT;
    const auto claim = node.claims.find(static_cast<std::uint8_t>(interface));
    if (claim == node.claims.end() || claim->second != client)
        return EINVAL;
    node.claims.erase(claim);
    node.drivers[static_cast<std::uint8_t>(interface)].clear();
    return 0;
}

// With IF_DRIVER the holder must be the named driver, with EXCEPT_DRIVER it must not be; a
// mismatch answers EBUSY and changes nothing. A held interface is taken from its holder and then
// claimed through Claim; a free one is claimed directly.
int UsbfsCamera::DisconnectClaim(Node& node, const void* client, UMockdevIoctlData* arg)
{
    const auto data = ResolveIoctlData(arg, 0, sizeof(usbdevfs_disconnect_claim));
    if (!data)
        return EFAULT;
    const auto* claim = reinterpret_cast<const usbdevfs_disconnect_claim*>(data->data);
    const auto driver = node.drivers.find(static_cast<std::uint8_t>(claim->interface));
    if (claim->interface > 0xFF || driver == node.drivers.end())
        return EINVAL;
    if (!driver->second.empty()) {
        const bool named = driver->second == std::string(claim->driver, strnlen(claim->driver, sizeof claim->driver));
        if ((claim->flags & USBDEVFS_DISCONNECT_CLAIM_IF_DRIVER) && !named)
            return EBUSY;
        if ((claim->flags & USBDEVFS_DISCONNECT_CLAIM_EXCEPT_DRIVER) && named)
            return EBUSY;
        // Whoever held it lets go, another file's usbfs claim included.
        if (driver->second != kUsbfs)
            ++node.detaches;
        // Only a kernel driver's loss counts as a detach; another file's usbfs claim is dropped
        // without one.
        node.claims.erase(static_cast<std::uint8_t>(claim->interface));
        // Decided before the name is cleared: taking uvcvideo off the video control interface also
        // releases the video node and its streaming interfaces.
        const bool video = driver->second == kVideoDriver && interfaces_.at(driver->first) == kSubclassVideoControl;
        driver->second.clear();
        if (video)
            ReleaseVideoDriver(node);
    }
    return Claim(node, client, claim->interface);
}

// Emulates the disconnect and connect of a kernel driver carried by USBDEVFS_IOCTL. Before
// configuration it answers EHOSTUNREACH, and for an interface outside the configuration EINVAL.
UsbfsCamera::Answer UsbfsCamera::KernelDriverIoctl(Node& node, int interface, unsigned long code)
{
    if (node.stage == EnumerationStage::Unconfigured)
        return {0, EHOSTUNREACH};
    const auto driver = node.drivers.find(static_cast<std::uint8_t>(interface));
    if (interface < 0 || interface > 0xFF || driver == node.drivers.end())
        return {0, EINVAL};
    // Disconnect drops whichever driver holds the interface, usbfs claims included, and counts a
    // detach; with no driver it answers ENODATA.
    if (code == USBDEVFS_DISCONNECT) {
        if (driver->second.empty())
            return {0, ENODATA};
        const bool video = driver->second == kVideoDriver && interfaces_.at(driver->first) == kSubclassVideoControl;
        driver->second.clear();
        node.claims.erase(static_cast<std::uint8_t>(interface));
        ++node.detaches;
        if (video)
            ReleaseVideoDriver(node);
        return {};
    }
    // Connect on a free interface binds uvcvideo only if it is the video control interface; on
    // another interface it answers 0, meaning nothing bound.
    if (code == USBDEVFS_CONNECT) {
        if (!driver->second.empty())
            return {0, EBUSY};
        // The kernel's answer is whether a driver bound: 1 or 0.
        const bool bound = interfaces_.at(driver->first) == kSubclassVideoControl && BindVideoDriver(node);
        if (bound)
            ++node.attaches;
        return {bound ? 1 : 0, 0};
    }
    return {0, ENOTTY};
}

// Returns whether uvcvideo took a free video control interface; nothing binds before Bound or to
// the recovery product. The second pass gives uvcvideo the remaining free interfaces. If one of
// the others already had a driver, uvcvideo included, no video node is made, but the bind still
// returns true.
bool UsbfsCamera::BindVideoDriver(Node& node)
{
    if (node.stage != EnumerationStage::Bound || camera_->Properties().productId == product::kCameraRecoveryProductId)
        return false;
    bool bound = false;
    for (const auto& [number, subclass] : interfaces_) {
        auto& driver = node.drivers[number];
        if (subclass == kSubclassVideoControl && driver.empty()) {
            driver = kVideoDriver;
            bound = true;
        }
    }
    if (!bound)
        return false;
    bool streaming = true;
    for (const auto& [number, subclass] : interfaces_) {
        auto& driver = node.drivers[number];
        if (driver.empty())
            driver = kVideoDriver;
        else if (subclass != kSubclassVideoControl)
            streaming = false;
    }
    if (streaming) {
        node.video = std::make_shared<UvcVideoNode>(camera_, node.connection);
        // Also kept in videoNodes_, besides the node's own reference.
        videoNodes_.push_back(node.video);
    }
    return true;
}

// Gives back the streaming interfaces uvcvideo still holds and drops the video node. When
// Unregister answers false, they stay with uvcvideo until its callback runs; the callback takes
// the mutex and looks the node up again by devnode, since the Node reference may no longer be
// valid by then.
void UsbfsCamera::ReleaseVideoDriver(Node& node)
{
    std::vector<std::uint8_t> streaming;
    for (const auto& [number, subclass] : interfaces_) {
        if (subclass != kSubclassVideoControl && node.drivers[number] == kVideoDriver)
            streaming.push_back(number);
    }
    const auto video = std::exchange(node.video, nullptr);
    // Clears only interfaces still with uvcvideo, so one another file claimed in the meantime
    // keeps its claim.
    const auto release = [streaming](Node& held) {
        for (const auto number : streaming) {
            if (held.drivers[number] == kVideoDriver)
                held.drivers[number].clear();
        }
    };
    const bool now = !video || video->Unregister([this, devnode = node.devnode, release] {
        std::lock_guard lock(mutex_);
        const auto held = nodes_.find(devnode);
        if (held != nodes_.end())
            release(held->second);
    });
    if (now)
        release(node);
}

// Queues a control URB for the sender. It must be a control URB on endpoint 0 with a buffer at
// least as long as the setup, and the setup's wLength must fit after it: e.g. wLength 4 needs 12
// bytes, otherwise EINVAL.
int UsbfsCamera::SubmitUrb(UMockdevIoctlClient* client, const std::string& devnode, Node& node, UMockdevIoctlData* arg)
{
    UmockdevDataPtr data = ResolveIoctlData(arg, 0, sizeof(usbdevfs_urb));
    if (!data)
        return EFAULT;
    auto* urb = reinterpret_cast<usbdevfs_urb*>(data->data);
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL || (urb->endpoint & 0x7F) != 0 || urb->buffer_length < 8)
        return EINVAL;
    // Follows the URB's buffer pointer into the client's memory.
    UmockdevDataPtr buffer =
        ResolveIoctlData(data.get(), offsetof(usbdevfs_urb, buffer), static_cast<std::size_t>(urb->buffer_length));
    if (!buffer)
        return EFAULT;
    const auto setup = SetupOf(buffer->data);
    if (kSetupSize + setup.wLength > static_cast<std::size_t>(urb->buffer_length))
        return EINVAL;

    // A request to an interface needs the device configured and the
    // interface claimed; the kernel claims it on the file's behalf when no
    // other driver holds it. Vendor requests are not checked.
    if ((setup.bmRequestType & kTypeMask) != kTypeVendor &&
        (setup.bmRequestType & kRecipientMask) == kRecipientInterface) {
        if (node.stage == EnumerationStage::Unconfigured)
            return EHOSTUNREACH;
        // The interface is wIndex's low byte; an error from Claim, such as EBUSY while uvcvideo
        // holds it, fails the submit.
        const int claimed = Claim(node, client, setup.wIndex & 0xFF);
        if (claimed != 0)
            return claimed;
    }
    // The Urb takes over both references; Complete or Free drops them.
    pending_.push_back(Urb{data.release(), buffer.release(), client, devnode, node.connection});
    changed_.notify_all();
    return 0;
}

// Matches by client and the URB's address in it. A queued URB completes at once with -ENOENT. For
// the one in flight, the URB is marked cancelled and this call waits, with the mutex released,
// until the sender counts a finished transfer and completes it with -ENOENT.
int UsbfsCamera::DiscardUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg, std::unique_lock<std::mutex>& lock)
{
    // The argument is the URB's address in the client.
    gulong address = 0;
    // Copies no more than the argument holds.
    std::memcpy(&address, arg->data, std::min(sizeof address, static_cast<std::size_t>(arg->data_len)));
    const auto same = [&](const Urb& urb) { return urb.client == client && urb.data->client_addr == address; };
    const auto queued = std::find_if(pending_.begin(), pending_.end(), same);
    if (queued != pending_.end()) {
        Complete(*queued, -ENOENT);
        pending_.erase(queued);
        return 0;
    }
    if (inFlight_ && same(*inFlight_)) {
        // As usb_kill_urb: wait until the transfer under way has ended.
        inFlight_->cancelled = true;
        const std::uint64_t ending = sent_;
        changed_.wait(lock, [&] { return sent_ != ending; });
        return 0;
    }
    // Completed already, or never submitted.
    return EINVAL;
}

// Hands back the oldest completed URB of this client. With none it answers EAGAIN, or ENODEV once
// the device is gone, for the blocking reap as well.
int UsbfsCamera::ReapUrb(UMockdevIoctlClient* client, Node* node, UMockdevIoctlData* arg)
{
    auto queue = completed_.find(client);
    if (queue == completed_.end() || queue->second.empty())
        return node ? EAGAIN : ENODEV;
    const auto data = ResolveIoctlData(arg, 0, sizeof(void*));
    if (!data)
        return EFAULT;
    // The completed list's reference moves into this pointer and is dropped on return.
    UmockdevDataPtr urb(queue->second.front());
    queue->second.erase(queue->second.begin());
    // The URB's own memory in the client, with what the transfer left in it.
    umockdev_ioctl_data_set_ptr(data.get(), 0, urb.get());
    return 0;
}

// True when the client has a URB queued or with the camera; completed URBs waiting to be reaped do
// not count.
bool UsbfsCamera::HasTransfers(const void* client) const
{
    return (inFlight_ && inFlight_->client == client) ||
           std::any_of(pending_.begin(), pending_.end(), [&](const Urb& urb) { return urb.client == client; });
}

// Sets the status the client reaps, and a failure reports no bytes. A vanished client's URB is
// freed; otherwise its data joins that client's completed list and the buffer reference is let go.
void UsbfsCamera::Complete(Urb urb, int status)
{
    auto* fields = reinterpret_cast<usbdevfs_urb*>(urb.data->data);
    fields->status = status;
    if (status != 0)
        fields->actual_length = 0;
    if (urb.forgotten) {
        Free(urb);
        return;
    }
    completed_[urb.client].push_back(urb.data);
    g_object_unref(urb.buffer);
}

void UsbfsCamera::Free(Urb& urb)
{
    g_object_unref(urb.buffer);
    g_object_unref(urb.data);
}

// Sender thread: while transfers are not held, it takes queued URBs in order, runs each on the
// virtual camera with the mutex released, and then fills in status and length and completes it.
// URBs still queued at stop are freed by the destructor.
void UsbfsCamera::Send()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || (!hold_ && !pending_.empty()); });
        if (stopping_)
            return;
        Urb urb = pending_.front();
        pending_.pop_front();
        // inFlight_ points at this local copy while the mutex is free. DiscardUrb and OnVanished
        // set its flags, which are read here after relocking, and the pointer is cleared before
        // the copy goes out of scope.
        inFlight_ = &urb;
        std::uint8_t* bytes = urb.buffer->data;
        const auto setup = SetupOf(bytes);
        const bool in = (setup.bmRequestType & kDirectionIn) != 0;
        std::vector<std::uint8_t> out;
        // OUT data is copied from the client buffer while the lock is still held.
        if (!in)
            out.assign(bytes + kSetupSize, bytes + kSetupSize + setup.wLength);
        // Copied under the lock so it can be called after unlocking.
        const auto callback = onChange_;
        // The camera may take its time (latency on the clock); ioctls go on
        // meanwhile.
        lock.unlock();
        const std::uint64_t before = camera_->Connection();
        const auto reply = camera_->Transfer(urb.connection, setup, out);
        // A new connection number means the camera left or came back during the transfer.
        const bool changed = camera_->Connection() != before;
        // The hub may notice a camera that left before the transfer ends.
        if (changed && callback)
            callback();
        lock.lock();
        inFlight_ = nullptr;
        auto* fields = reinterpret_cast<usbdevfs_urb*>(urb.data->data);
        int status = 0;
        // A cancelled transfer reports -ENOENT whatever the camera answered.
        if (urb.cancelled) {
            status = -ENOENT;
        } else if (reply.kind == emulation::CameraReply::Kind::Data) {
            // An IN transfer returns at most wLength bytes: wLength 4 with a 6-byte reply gives 4.
            // An OUT transfer reports the whole wLength.
            std::size_t length = setup.wLength;
            if (in) {
                length = std::min<std::size_t>(reply.data.size(), setup.wLength);
                std::copy_n(reply.data.begin(), length, bytes + kSetupSize);
            }
            fields->actual_length = static_cast<int>(length);
        } else if (reply.kind == emulation::CameraReply::Kind::Stall) {
            // A stall reaches the client as EPIPE.
            status = -EPIPE;
        } else {
            // No handshake from a device that has gone: a protocol error
            // until the hub notices, then the URBs are shut down.
            const auto node = nodes_.find(urb.devnode);
            status = node != nodes_.end() && node->second.removed ? -ESHUTDOWN : -EPROTO;
        }
        Complete(urb, status);
        // Counting the transfer wakes a DiscardUrb waiting on it.
        ++sent_;
        changed_.notify_all();
    }
}

} // namespace corvane::test
