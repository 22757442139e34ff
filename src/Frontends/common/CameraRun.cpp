#include "Frontends/common/CameraRun.h"

#include "Frontends/common/ConsoleOutput.h"
#include "platform/usb/CameraLock.h"

namespace corvane::fwupdate::clifrontend {

namespace {

// Why the camera was not this process's to use. With a camera of several,
// only a refusal of that camera counts; which kind it was is the process's
// record.
std::optional<RunReason> Refusal(const platform::usb::PlaceHost* place)
{
    if (place && !place->Refused())
        return std::nullopt;
    if (platform::usb::CameraHeldElsewhere())
        return RunReason::AnotherUpdater;
    if (platform::usb::CameraLockFailure())
        return RunReason::CameraLockUnusable;
    return std::nullopt;
}

} // namespace

std::optional<RunReason> UseCamera(cliwrapper& wrapper, bool listingOnly, const platform::usb::PlaceHost* place,
                                   const std::function<void()>& beforeUpdate)
{
    wrapper.InitializeTasks();
    // The camera is another updater's, or its lock cannot be taken: it was
    // not touched, and the run must not go on as if no camera were there.
    if (const auto refusal = Refusal(place)) {
        if (*refusal == RunReason::AnotherUpdater)
            wrapper.Log("ERROR: Unable to use the camera: another updater is using it.");
        else
            wrapper.Log("ERROR: Unable to use the camera: " + platform::usb::CameraLockFailure().value_or("") + ".");
        return refusal;
    }
    beforeUpdate();
    wrapper.ReportListing(listingOnly);
    if (listingOnly)
        return std::nullopt;
    // This line and the one after a failed set-up keep their spelling:
    // fleet scripts and support staff search logs for them.
    if (wrapper.PerformUpdate() == 1)
        wrapper.Log("Error occured during update.");
    return std::nullopt;
}

RunFacts FactsOf(const cliwrapper& wrapper, bool listingOnly, std::optional<RunReason> stoppedBy)
{
    RunFacts facts;
    facts.listingOnly = listingOnly;
    facts.stoppedBy = stoppedBy;
    facts.tasks = wrapper.GetListing();
    facts.update = wrapper.GetUpdateEnd();
    facts.errorCode = wrapper.GetErrorCode();
    facts.consoleFailed = ConsoleWriteFailed();
    return facts;
}

} // namespace corvane::fwupdate::clifrontend
