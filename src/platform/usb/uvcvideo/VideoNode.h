#pragma once

#include "platform/files/FileDescriptor.h"
#include "platform/usb/UsbStatus.h"

#include <cstdint>
#include <string>

namespace corvane::platform::usb::uvcvideo {

// What a request through the video driver came to: the platform status and
// the driver's own errno, which tells a request the driver refuses to pass
// on from one the camera failed.
struct QueryResult {
    UsbStatus status = kUsbSuccess;
    int error = 0;

    // The driver would not send it: the unit or control is not one it
    // manages, or the size or request does not match what it learnt.
    bool NotPassedThrough() const;
};

// The platform status for an errno of the video driver's pass-through,
// the same as libusb's for the same fault: a stall for a request the camera
// refused (the driver reads the camera's reason and answers EPIPE, EBUSY,
// EILSEQ, EREMOTE, ERANGE, EIO or EINVAL), no device once it is gone.
UsbStatus StatusFromErrno(int error);

// A camera's video device node (/dev/videoN), open for extension-unit
// requests through the video driver (UVCIOC_CTRL_QUERY).
class VideoNode {
public:
    // Opens the node; on failure the result holds why.
    static QueryResult Open(const std::string& path, VideoNode& node);

    // One request: `query` is the class request code (GET_CUR, SET_CUR, ...),
    // `size` what the driver expects for it.
    QueryResult Query(std::uint8_t unit, std::uint8_t selector, std::uint8_t query, std::uint16_t size,
                      std::uint8_t* data) const;

    const std::string& Path() const { return path_; }

private:
    FileDescriptor fd_;
    std::string path_;
};

} // namespace corvane::platform::usb::uvcvideo
