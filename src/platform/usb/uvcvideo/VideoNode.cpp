/*
 * Wraps a camera's video node. Open keeps a read-write descriptor, and Query issues one
 * UVCIOC_CTRL_QUERY ioctl. Both turn a failing errno into a QueryResult that holds the platform
 * status from StatusFromErrno beside the raw errno, which NotPassedThrough reads to tell a refusal
 * by the driver from a failure at the camera.
 */
#include "platform/usb/uvcvideo/VideoNode.h"

#include <fcntl.h>
#include <linux/uvcvideo.h>
#include <sys/ioctl.h>

#include <array>
#include <cerrno>
#include <utility>

namespace corvane::platform::usb::uvcvideo {

bool QueryResult::NotPassedThrough() const
{
    // ENOTTY: a node of the driver that takes no such request (metadata).
    return error == ENOENT || error == EBADRQC || error == ENOBUFS || error == ENOTTY;
}

UsbStatus StatusFromErrno(int error)
{
    static constexpr std::array<std::pair<int, UsbStatus>, 20> table{{
        {EPIPE, kUsbPipeStalled},  {EBUSY, kUsbPipeStalled},   {EILSEQ, kUsbPipeStalled},  {EREMOTE, kUsbPipeStalled},
        {ERANGE, kUsbPipeStalled}, {EIO, kUsbPipeStalled},     {EINVAL, kUsbPipeStalled},  {ENODEV, kUsbNoDevice},
        {ENXIO, kUsbNoDevice},     {ENOENT, kUsbUnsupported},  {ESHUTDOWN, kUsbNoDevice},  {ETIMEDOUT, kUsbTimeout},
        {EPROTO, kUsbIoError},     {EOVERFLOW, kUsbOverrun},   {EACCES, kUsbNotPermitted}, {EPERM, kUsbNotPermitted},
        {ENOMEM, kUsbNoMemory},    {EBADRQC, kUsbUnsupported}, {ENOBUFS, kUsbUnsupported}, {ENOTTY, kUsbUnsupported},
    }};
    // Zero means success. An errno outside the table gives kUsbError; for example, ETIMEDOUT gives
    // kUsbTimeout and EACCES gives kUsbNotPermitted.
    if (error == 0)
        return kUsbSuccess;
    for (const auto& [code, status] : table) {
        if (code == error)
            return status;
    }
    return kUsbError;
}

QueryResult VideoNode::Open(const std::string& path, VideoNode& node)
{
    FileDescriptor fd(open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd) {
        // A node that went with its camera counts as a camera gone.
        const int error = errno == ENOENT ? ENODEV : errno;
        return {StatusFromErrno(error), error};
    }
    node.fd_ = std::move(fd);
    node.path_ = path;
    return {};
}

QueryResult VideoNode::Query(std::uint8_t unit, std::uint8_t selector, std::uint8_t query, std::uint16_t size,
                             std::uint8_t* data) const
{
    uvc_xu_control_query request{};
    request.unit = unit;
    request.selector = selector;
    request.query = query;
    request.size = size;
    request.data = data;
    int result;
    // The call is retried when a signal interrupts it, so EINTR never reaches the caller.
    do {
        result = ioctl(fd_.get(), UVCIOC_CTRL_QUERY, &request);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return {StatusFromErrno(errno), errno};
    return {};
}

} // namespace corvane::platform::usb::uvcvideo
