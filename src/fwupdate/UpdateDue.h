#pragma once

#include "fwupdate/IUpdateTask.h"
#include "fwupdate/Records.h"

namespace corvane::fwupdate {

// Whether the device needs the task's image: the image is newer than what the
// device reports, or the device is in recovery, whatever its version says.
// False while either record is missing.
bool IsUpdateDue(const IUpdateTask& task, const DeviceInfo& device, const ImageInfo& image);

// After an update: the device reports the image's version, in normal mode.
bool ReportsImageVersion(const IUpdateTask& task, const DeviceInfo& device, const ImageInfo& image);

} // namespace corvane::fwupdate
