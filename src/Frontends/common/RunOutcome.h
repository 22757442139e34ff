#pragma once

#include "Frontends/common/cliwrapper.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::fwupdate::clifrontend {

// Error codes of the console run for outcomes the updater's own table has
// no code for; outside its ranges (100 to 131, 212 to 228).
inline constexpr int kErrorVersionsUnreadable = 300;
inline constexpr int kErrorImageUnusable = 301;
inline constexpr int kErrorAnotherUpdater = 302;
inline constexpr int kErrorCameraLockUnusable = 303;
inline constexpr int kErrorSetupFailed = 304;
inline constexpr int kErrorOutputFailed = 305;
// A refusal or failure that the updater gave no code for; its log says why.
inline constexpr int kErrorUpdateFailed = 306;
inline constexpr int kErrorUsage = 308;
inline constexpr int kErrorUnknownCamera = 307;

// Why a console run ended as it did.
enum class RunReason {
    Updated,
    UpdateAvailable,
    UpToDate,
    NoCamera,
    VersionsUnreadable,
    ImageUnusable,
    Refused,
    Failed,
    AnotherUpdater,
    CameraLockUnusable,
    SetupFailed,
    OutputFailed,
    // The tasks wrote, but the camera did not come back from its restart in
    // time, or came back without the image's version.
    CameraNotBack,
    NotVerified,
    // The command line named a console option but did not parse: nothing ran.
    UsageError,
    // --camera named no camera attached, or more than one.
    UnknownCamera,
};

struct RunOutcome {
    int exitStatus = 0;
    RunReason reason = RunReason::Updated;
    // kNoError for none.
    int errorCode = -1;
};

// How a console run went, as the outcome is decided from it.
struct RunFacts {
    bool listingOnly = false;
    std::vector<TaskListing> tasks;
    // Set when the run stopped before the update: the updater could not be
    // set up, another updater holds the camera, its lock is unusable, or
    // --camera named no single camera.
    std::optional<RunReason> stoppedBy;
    // The update's end; absent for a listing or a run stopped before it.
    std::optional<UpdateEnd> update;
    // The controller's error code.
    int errorCode = -1;
    bool consoleFailed = false;
};

// 0: every task whose camera was found is current (updated, or listed with
// every version known). 2: nothing to do on this machine (no camera, or
// every camera read and current; a listing ends 0 there). 1: anything that
// should have been done and was not, also when other tasks ran.
RunOutcome DecideOutcome(const RunFacts& facts);

// What a run on every camera (--all-cameras) ends with, from each camera's
// outcome: the first camera's that ended with 1; otherwise 2 when there was
// no camera or nothing to do on any, 0 when each camera is current (or, for
// a listing, was read).
RunOutcome SumOutcomes(const std::vector<RunOutcome>& cameras, bool listingOnly, bool consoleFailed);

// "updated", "upToDate", ... as the --json document names reasons.
const char* ReasonName(RunReason reason);
// "versionsUnreadable" or "imageUnusable".
const char* LeftOutName(TaskLeftOut leftOut);

// The English text of one of the console run's own codes, or of a reason
// that has no code.
std::optional<std::string> OutcomeDescription(const RunOutcome& outcome);

} // namespace corvane::fwupdate::clifrontend
