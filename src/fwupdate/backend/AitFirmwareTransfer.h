#pragma once

#include "fwupdate/backend/ActionProgress.h"
#include "fwupdate/backend/TaskLog.h"
#include "uvc/IUvcDevice.h"

#include <vector>

namespace corvane::fwupdate::backend {

// The camera processor's firmware transfer through its vendor extension
// unit: initiate, the image in 32-byte pieces, finalize with a status poll.
// Each step is false at once without a device and logs its own failure.

// Sends the initiate command and reads back whether the camera accepts it.
bool AitInitiateUpdate(uvc::IUvcDevice* device, const TaskLog& log);

// Writes the whole image, the last piece padded with zero bytes; stops at
// the first piece the camera does not take. Progress is the bytes sent over
// the image size.
bool AitSendImage(uvc::IUvcDevice* device, const std::vector<unsigned char>& image, const ActionProgress& progress,
                  const TaskLog& log);

// Sends the finalize command and polls its status every two seconds until
// the camera reports done or failure, or about two minutes of waiting have
// passed. Progress is the waiting time over 15 seconds.
bool AitFinalizeUpdate(uvc::IUvcDevice* device, const ActionProgress& progress, const TaskLog& log);

} // namespace corvane::fwupdate::backend
