/*
 * Decides from the device and image records whether the task's image should be flashed and whether
 * a finished update took. Both decisions use the task's own version comparator.
 */
#include "fwupdate/UpdateDue.h"

namespace corvane::fwupdate {

namespace {

VersionRelation Compare(const IUpdateTask& task, const DeviceInfo& device, const ImageInfo& image)
{
    // A task without a comparator makes every relation Unknown. Then only recovery mode can make
    // an update due, and ReportsImageVersion is always false.
    const VersionComparator compare = task.GetVersionComparator();
    return compare ? compare(device.version, image.version) : VersionRelation::Unknown;
}

} // namespace

bool IsUpdateDue(const IUpdateTask& task, const DeviceInfo& device, const ImageInfo& image)
{
    if (!device.present || !image.present)
        return false;
    return device.recoveryMode || Compare(task, device, image) == VersionRelation::TargetNewer;
}

bool ReportsImageVersion(const IUpdateTask& task, const DeviceInfo& device, const ImageInfo& image)
{
    return device.present && image.present && !device.recoveryMode && !device.version.empty() &&
           Compare(task, device, image) == VersionRelation::TargetSame;
}

} // namespace corvane::fwupdate
