#pragma once

#include "platform/usb/IUsbHost.h"

#include <memory>

namespace corvane::app {

// The USB host the environment asks for: CORVA_USB_BACKEND=emulated selects
// the virtual cameras of CORVA_EMULATED_CAMERA (a profile path, or the name
// of a profile in the bundle's Resources/profiles), keeping their state in
// CORVA_EMULATED_STATE when set and running the clock CORVA_TIME_SCALE times
// faster when set; =libusb and =uvcvideo force one path to real cameras.
// Otherwise a camera with a video node goes through the video driver and any
// other through libusb.
std::shared_ptr<platform::usb::IUsbHost> CreateUsbHost();

// The same choice for a look that must not disturb the camera: real cameras
// only through the video driver, never handed to libusb, which would detach
// the driver from a camera in a video call. Cameras without a video node are
// left out.
std::shared_ptr<platform::usb::IUsbHost> CreateVideoDriverUsbHost();

} // namespace corvane::app
