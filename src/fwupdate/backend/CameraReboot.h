#pragma once

#include "fwupdate/backend/TaskLog.h"
#include "uvc/IUvcDevice.h"

namespace corvane::fwupdate::backend {

// Asks the camera to reboot; a failure is logged. Does nothing without a
// device. The camera drops off the bus and comes back on its own.
void RebootDevice(uvc::IUvcDevice* device, const TaskLog& log);

} // namespace corvane::fwupdate::backend
