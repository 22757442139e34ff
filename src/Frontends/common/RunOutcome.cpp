/*
 * Decides a command-line run's exit status, reason and error code, either for one camera from its
 * RunFacts or for several cameras combined. Exit status 0 means success, 1 means failure and 2
 * means nothing was updated. A failed console write overrides any outcome that is not already a
 * failure. ReasonName and LeftOutName give the machine-readable names, and OutcomeDescription
 * gives the English message for a code or reason.
 */
#include "Frontends/common/RunOutcome.h"

#include "fwupdate/ErrorCodes.h"

#include <algorithm>

namespace corvane::fwupdate::clifrontend {

namespace {

RunOutcome Failure(RunReason reason, int code)
{
    // Every failure exits with status 1.
    return {1, reason, code};
}

std::optional<TaskLeftOut> FirstLeftOut(const std::vector<TaskListing>& tasks)
{
    for (const TaskListing& task : tasks) {
        // The first task with a left-out reason decides, in task order.
        if (task.leftOut)
            return task.leftOut;
    }
    return std::nullopt;
}

RunOutcome LeftOutFailure(TaskLeftOut leftOut)
{
    // Any left-out value other than VersionsUnreadable is reported as ImageUnusable.
    return leftOut == TaskLeftOut::VersionsUnreadable ? Failure(RunReason::VersionsUnreadable, kErrorVersionsUnreadable)
                                                      : Failure(RunReason::ImageUnusable, kErrorImageUnusable);
}

int CodeOrGeneric(int code)
{
    // A failure that reports kNoError still gets a nonzero code, kErrorUpdateFailed.
    return code == kNoError ? kErrorUpdateFailed : code;
}

RunOutcome DecideBeforeOutput(const RunFacts& facts)
{
    // A run stopped during setup wins over everything else. Any stop reason not named below is
    // reported as SetupFailed.
    if (facts.stoppedBy) {
        switch (*facts.stoppedBy) {
        case RunReason::AnotherUpdater:
            return Failure(RunReason::AnotherUpdater, kErrorAnotherUpdater);
        case RunReason::CameraLockUnusable:
            return Failure(RunReason::CameraLockUnusable, kErrorCameraLockUnusable);
        case RunReason::UnknownCamera:
            return Failure(RunReason::UnknownCamera, kErrorUnknownCamera);
        default:
            return Failure(RunReason::SetupFailed, kErrorSetupFailed);
        }
    }
    const auto leftOut = FirstLeftOut(facts.tasks);
    const bool cameraFound =
        std::any_of(facts.tasks.begin(), facts.tasks.end(), [](const TaskListing& task) { return task.devicePresent; });
    // A listing run reports a left-out task first, then a missing camera, and otherwise whether
    // any task is enabled. All three non-failures exit 0.
    if (facts.listingOnly) {
        if (leftOut)
            return LeftOutFailure(*leftOut);
        if (!cameraFound)
            return {0, RunReason::NoCamera, kNoError};
        const bool available =
            std::any_of(facts.tasks.begin(), facts.tasks.end(), [](const TaskListing& task) { return task.enabled; });
        return {0, available ? RunReason::UpdateAvailable : RunReason::UpToDate, kNoError};
    }
    // A missing update result is treated as Refused.
    switch (facts.update.value_or(UpdateEnd::Refused)) {
    case UpdateEnd::Refused:
        return Failure(RunReason::Refused, CodeOrGeneric(facts.errorCode));
    case UpdateEnd::Failed:
        // Only these two codes get their own reasons. Any other code is a plain Failed, with
        // kNoError replaced by the generic code.
        if (facts.errorCode == kErrorCameraNotBack)
            return Failure(RunReason::CameraNotBack, kErrorCameraNotBack);
        if (facts.errorCode == kErrorTargetDeviceVersionMismatch)
            return Failure(RunReason::NotVerified, kErrorTargetDeviceVersionMismatch);
        return Failure(RunReason::Failed, CodeOrGeneric(facts.errorCode));
    case UpdateEnd::Succeeded:
        // An update that succeeded still fails when some task was left out.
        if (leftOut)
            return LeftOutFailure(*leftOut);
        return {0, RunReason::Updated, kNoError};
    case UpdateEnd::NothingEnabled:
        break;
    }
    // Reached only for NothingEnabled: a left-out task fails, and otherwise status 2 marks that
    // nothing was updated.
    if (leftOut)
        return LeftOutFailure(*leftOut);
    if (!cameraFound)
        return {2, RunReason::NoCamera, kNoError};
    return {2, RunReason::UpToDate, kErrorNoEnabledUpdates};
}

RunOutcome WithConsole(const RunOutcome& outcome, bool consoleFailed)
{
    // Console failure overrides statuses 0 and 2. An existing failure keeps its own reason and
    // code.
    if (consoleFailed && outcome.exitStatus != 1)
        return Failure(RunReason::OutputFailed, kErrorOutputFailed);
    return outcome;
}

RunOutcome SumBeforeOutput(const std::vector<RunOutcome>& cameras, bool listingOnly)
{
    // The first failing camera decides the combined outcome, so that camera's reason and code are
    // the ones reported.
    const auto failed =
        std::find_if(cameras.begin(), cameras.end(), [](const RunOutcome& camera) { return camera.exitStatus == 1; });
    if (failed != cameras.end())
        return *failed;
    // No cameras gives status 2 with NoCamera, the same as a single run that found none.
    if (cameras.empty())
        return {2, RunReason::NoCamera, kNoError};
    const auto has = [&cameras](RunReason reason) {
        return std::any_of(cameras.begin(), cameras.end(),
                           [reason](const RunOutcome& camera) { return camera.reason == reason; });
    };
    // For listing, one camera with UpdateAvailable makes the whole result UpdateAvailable. For
    // example, UpToDate plus UpdateAvailable gives {0, UpdateAvailable}.
    if (listingOnly)
        return {0, has(RunReason::UpdateAvailable) ? RunReason::UpdateAvailable : RunReason::UpToDate, kNoError};
    if (has(RunReason::Updated))
        return {0, RunReason::Updated, kNoError};
    // No camera updated and none failed gives status 2 with kErrorNoEnabledUpdates.
    return {2, RunReason::UpToDate, kErrorNoEnabledUpdates};
}

} // namespace

RunOutcome DecideOutcome(const RunFacts& facts)
{
    return WithConsole(DecideBeforeOutput(facts), facts.consoleFailed);
}

RunOutcome SumOutcomes(const std::vector<RunOutcome>& cameras, bool listingOnly, bool consoleFailed)
{
    return WithConsole(SumBeforeOutput(cameras, listingOnly), consoleFailed);
}

const char* ReasonName(RunReason reason)
{
    switch (reason) {
    case RunReason::Updated:
        return "updated";
    case RunReason::UpdateAvailable:
        return "updateAvailable";
    case RunReason::UpToDate:
        return "upToDate";
    case RunReason::NoCamera:
        return "noCamera";
    case RunReason::VersionsUnreadable:
        return "versionsUnreadable";
    case RunReason::ImageUnusable:
        return "imageUnusable";
    case RunReason::Refused:
        return "refused";
    case RunReason::Failed:
        return "failed";
    case RunReason::AnotherUpdater:
        return "anotherUpdater";
    case RunReason::CameraLockUnusable:
        return "cameraLockUnusable";
    case RunReason::SetupFailed:
        return "setupFailed";
    case RunReason::OutputFailed:
        return "outputFailed";
    case RunReason::CameraNotBack:
        return "cameraNotBack";
    case RunReason::NotVerified:
        return "notVerified";
    case RunReason::UsageError:
        return "usageError";
    case RunReason::UnknownCamera:
        return "unknownCamera";
    }
    // A value outside the enumerators falls through to "failed".
    return "failed";
}

const char* LeftOutName(TaskLeftOut leftOut)
{
    // Any value other than VersionsUnreadable is named "imageUnusable", matching LeftOutFailure.
    return leftOut == TaskLeftOut::VersionsUnreadable ? "versionsUnreadable" : "imageUnusable";
}

std::optional<std::string> OutcomeDescription(const RunOutcome& outcome)
{
    // The error code is checked first. The NoCamera reason gets a message only when its code has
    // none, and other successes give no description.
    switch (outcome.errorCode) {
    case kErrorVersionsUnreadable:
        return "The camera's firmware versions could not be read. Reconnect the camera and try again.";
    case kErrorImageUnusable:
        return "A firmware image of the updater is missing or damaged. Reinstall the updater.";
    case kErrorAnotherUpdater:
        return "Another updater is using the camera. Try again when it has finished.";
    case kErrorCameraLockUnusable:
        return "The camera's lock could not be taken, so the camera was not used.";
    case kErrorSetupFailed:
        return "The updater could not be set up.";
    case kErrorOutputFailed:
        return "The program's output could not be written.";
    case kErrorUpdateFailed:
        return "The update failed. The log says why.";
    case kErrorUsage:
        return "The command line was not understood, and nothing was done. corva-fwupdate --help names the options.";
    case kErrorUnknownCamera:
        return "The camera chosen with --camera is not attached, or more than one camera matches it.";
    default:
        break;
    }
    if (outcome.reason == RunReason::NoCamera)
        return "No camera found.";
    return std::nullopt;
}

} // namespace corvane::fwupdate::clifrontend
