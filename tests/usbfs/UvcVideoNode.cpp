/*
 * Emulates uvcvideo's extension-unit control ioctl on a umockdev video node. OnIoctl runs on
 * umockdev's thread, copies the query in and out of the caller's memory, and holds mutex_ while
 * Query checks liveness, advertised controls and size and capability rules, then forwards the
 * request to the camera through Send. Control lengths and capabilities are learned from the camera
 * on first use and cached in controls_. Unregister and HoldOpen decide when the driver's release
 * callback runs, and every ioctl is recorded for Ioctls.
 */
#include "usbfs/UvcVideoNode.h"

#include "emulation/CameraDescriptors.h"
#include "platform/usb/DeviceRequest.h"
#include "usbfs/UmockdevData.h"

#include <linux/uvcvideo.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

namespace corvane::test {

namespace {

// Bits of a control's GET_INFO answer: the control can be read, or written.
constexpr std::uint8_t kInfoGet = 0x01;
constexpr std::uint8_t kInfoSet = 0x02;
// The interface's request error code control.
constexpr std::uint8_t kErrorCodeControl = 0x02;

} // namespace

UvcVideoNode::UvcVideoNode(std::shared_ptr<emulation::VirtualCamera> camera, std::uint64_t connection)
    : camera_(std::move(camera)), handler_(umockdev_ioctl_base_new()), connection_(connection)
{
    // The node itself is the signal's data, which the destructor uses to disconnect only its own
    // handler before releasing the base.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&UvcVideoNode::OnIoctl), this);
}

UvcVideoNode::~UvcVideoNode()
{
    g_signal_handlers_disconnect_by_data(handler_, this);
    g_object_unref(handler_);
}

bool UvcVideoNode::Unregister(std::function<void()> released)
{
    std::lock_guard lock(mutex_);
    registered_ = false;
    // Nobody holds the node, so the caller releases now and the callback is not kept.
    if (!held_)
        return true;
    released_ = std::move(released);
    return false;
}

void UvcVideoNode::HoldOpen(bool held)
{
    std::function<void()> released;
    {
        std::lock_guard lock(mutex_);
        held_ = held;
        if (!held)
            released = std::exchange(released_, nullptr);
    }
    // Outside the lock: the camera's side takes its own.
    if (released)
        released();
}

bool UvcVideoNode::Alive() const
{
    // Callers in this file read it with mutex_ held.
    return registered_ && camera_->Connection() == connection_;
}

std::vector<VideoNodeIoctl> UvcVideoNode::Ioctls()
{
    std::lock_guard lock(mutex_);
    return ioctls_;
}

bool UvcVideoNode::Advertised(std::uint8_t unit, std::uint8_t selector) const
{
    const auto& units = emulation::kExtensionUnits;
    const auto found = std::find_if(units.begin(), units.end(), [unit](const auto& u) { return u.unitId == unit; });
    if (found == units.end() || selector == 0 || selector > 8 * found->controls.size())
        return false;
    // Selector n is bit n - 1, least significant first in each byte: selector 10 is bit 1 of
    // controls[1].
    const unsigned bit = selector - 1u;
    return (found->controls[bit / 8] >> (bit % 8) & 1) != 0;
}

int UvcVideoNode::Send(std::uint8_t unit, std::uint8_t selector, std::uint8_t query, std::vector<std::uint8_t>& data)
{
    const bool in = query != platform::usb::kVideoSetCur;
    const emulation::SetupPacket setup{in ? platform::usb::kRequestClassInterfaceIn
                                          : platform::usb::kRequestClassInterfaceOut,
                                       query, static_cast<std::uint16_t>(selector << 8),
                                       static_cast<std::uint16_t>(unit << 8 | emulation::kVideoControlInterface),
                                       static_cast<std::uint16_t>(data.size())};
    // Reads send no data and expect exactly data.size() bytes back, else EIO; SET_CUR sends data
    // and ignores any reply bytes.
    const auto reply = camera_->Transfer(connection_, setup, in ? std::span<const std::uint8_t>() : data);
    switch (reply.kind) {
    case emulation::CameraReply::Kind::Gone:
        return -ENODEV;
    case emulation::CameraReply::Kind::Stall:
        return -EPIPE;
    case emulation::CameraReply::Kind::Data:
        break;
    }
    if (in) {
        if (reply.data.size() != data.size())
            return -EIO;
        data = reply.data;
    }
    return 0;
}

int UvcVideoNode::Query(std::uint8_t unit, std::uint8_t selector, std::uint8_t query, std::uint16_t size,
                        std::vector<std::uint8_t>& data)
{
    if (!Alive())
        return -ENODEV;
    if (!Advertised(unit, selector))
        return -ENOENT;
    // A probe that fails returns ENOENT without caching, so the next request probes again.
    auto known = controls_.find({unit, selector});
    if (known == controls_.end()) {
        std::vector<std::uint8_t> length(2);
        std::vector<std::uint8_t> info(1);
        if (Send(unit, selector, platform::usb::kVideoGetLen, length) != 0 ||
            Send(unit, selector, platform::usb::kVideoGetInfo, info) != 0)
            return -ENOENT;
        known = controls_
                    .emplace(std::make_pair(unit, selector),
                             ControlInfo{static_cast<std::uint16_t>(length[0] | length[1] << 8), info[0]})
                    .first;
    }
    const ControlInfo& control = known->second;
    std::uint16_t expected = control.size;
    bool allowed = true;
    if (query == platform::usb::kVideoGetLen)
        expected = 2;
    else if (query == platform::usb::kVideoGetInfo)
        expected = 1;
    else if (query == platform::usb::kVideoGetCur)
        allowed = (control.info & kInfoGet) != 0;
    else if (query == platform::usb::kVideoSetCur)
        allowed = (control.info & kInfoSet) != 0;
    else if (query < platform::usb::kVideoGetMin || query > platform::usb::kVideoGetDef)
        return -EINVAL;
    // Size is checked before capability, so a GET_CUR of 2 bytes on a 4-byte write-only control
    // gets ENOBUFS rather than EBADRQC.
    if (size != expected)
        return -ENOBUFS;
    if (!allowed)
        return -EBADRQC;
    const int result = Send(unit, selector, query, data);
    if (result != -EPIPE)
        return result;
    // The driver asks the camera why; this camera stalls that too.
    std::vector<std::uint8_t> code(1);
    // Unit 0 addresses the VideoControl interface itself and bypasses the advertised check; a
    // failure there is passed on, a successful read still gives EPIPE.
    const int why = Send(0, kErrorCodeControl, platform::usb::kVideoGetCur, code);
    return why != 0 ? why : -EPIPE;
}

gboolean UvcVideoNode::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self)
{
    auto* node = static_cast<UvcVideoNode*>(self);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    VideoNodeIoctl record{request, 0, 0, 0, 0};
    int result = -ENOTTY;
    // Any other ioctl gets ENOTTY from a live node and ENODEV from a dead one.
    if (request == UVCIOC_CTRL_QUERY) {
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        const UmockdevDataPtr header = ResolveIoctlData(arg, 0, sizeof(uvc_xu_control_query));
        if (!header) {
            result = -EFAULT;
        } else {
            uvc_xu_control_query query{};
            std::memcpy(&query, header->data, sizeof query);
            record.unit = query.unit;
            record.selector = query.selector;
            record.query = query.query;
            std::lock_guard lock(node->mutex_);
            const UmockdevDataPtr data =
                query.size > 0 ? ResolveIoctlData(header.get(), offsetof(uvc_xu_control_query, data), query.size)
                               : nullptr;
            if (query.size > 0 && !data) {
                result = -EFAULT;
            } else {
                std::vector<std::uint8_t> bytes(query.size);
                if (query.query == platform::usb::kVideoSetCur && data)
                    std::memcpy(bytes.data(), data->data, bytes.size());
                result = node->Query(query.unit, query.selector, query.query, query.size, bytes);
                // Read results reach the caller's buffer only on success.
                if (result == 0 && query.query != platform::usb::kVideoSetCur && data)
                    std::memcpy(data->data, bytes.data(), bytes.size());
            }
        }
    } else {
        std::lock_guard lock(node->mutex_);
        if (!node->Alive())
            result = -ENODEV;
    }
    record.error = result < 0 ? -result : 0;
    {
        std::lock_guard lock(node->mutex_);
        node->ioctls_.push_back(record);
    }
    // A failure completes with -1 and its errno; TRUE marks the ioctl as handled here.
    umockdev_ioctl_client_complete(client, result < 0 ? -1 : result, result < 0 ? -result : 0);
    return TRUE;
}

} // namespace corvane::test
