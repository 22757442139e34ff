// How a console run's facts become its exit status, reason and error code.
#include "Frontends/common/RunOutcome.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace corvane::fwupdate::clifrontend;

// The two tasks of the camera: present (with a known state) or not.
enum class Task { Absent, Current, Outdated, Unreadable, NoImage };

// A task is present unless Absent, and enabled only when Outdated. Unreadable and NoImage are
// present and not enabled, and they also carry the reason they were left out.
TaskListing Listed(Task task)
{
    TaskListing listed;
    listed.devicePresent = task != Task::Absent;
    listed.enabled = task == Task::Outdated;
    if (task == Task::Unreadable)
        listed.leftOut = TaskLeftOut::VersionsUnreadable;
    if (task == Task::NoImage)
        listed.leftOut = TaskLeftOut::ImageUnusable;
    return listed;
}

struct OutcomeCase {
    std::string label;
    bool listingOnly;
    Task video;
    Task eeprom;
    std::optional<RunReason> stoppedBy;
    std::optional<UpdateEnd> update;
    // The code reported by the update run, or -1 where there is none.
    int controllerCode;
    bool consoleFailed;
    // The last three fields are the outcome that DecideOutcome must give.
    int status;
    RunReason reason;
    int errorCode;

    friend void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.label; }
};

class DecidingOutcomes : public testing::TestWithParam<OutcomeCase> {};

TEST_P(DecidingOutcomes, SayWhatWasDoneAndWhatWasNot)
{
    const OutcomeCase& c = GetParam();
    RunFacts facts;
    facts.listingOnly = c.listingOnly;
    facts.tasks = {Listed(c.video), Listed(c.eeprom)};
    facts.stoppedBy = c.stoppedBy;
    facts.update = c.update;
    facts.errorCode = c.controllerCode;
    facts.consoleFailed = c.consoleFailed;
    const RunOutcome outcome = DecideOutcome(facts);
    EXPECT_EQ(outcome.exitStatus, c.status);
    // Compares the reasons by name, so a failure prints readable reasons instead of enum values.
    EXPECT_STREQ(ReasonName(outcome.reason), ReasonName(c.reason));
    EXPECT_EQ(outcome.errorCode, c.errorCode);
}

// In the table: a listing with an unreadable or unusable task fails with 300 or 301, even after a
// successful update. Nothing to do gives status 2 and passes the code on (Current gives 100)
// unless there is no camera (-1). A refusal without a code gets 306. A stop before the update gets
// 302–304. A console failure gives 305 unless the update itself failed, in which case 127 stays.
constexpr auto kNone = std::nullopt;
constexpr auto kSucceeded = UpdateEnd::Succeeded;
constexpr auto kFailed = UpdateEnd::Failed;
constexpr auto kRefused = UpdateEnd::Refused;
constexpr auto kNothing = UpdateEnd::NothingEnabled;
using enum Task;
using R = RunReason;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Runs, DecidingOutcomes,
    testing::Values(
        OutcomeCase{"ListedOutdated",        true,  Outdated,   Outdated, kNone, kNone,      -1,  false, 0, R::UpdateAvailable,    -1},
        OutcomeCase{"ListedCurrent",         true,  Current,    Current,  kNone, kNone,      -1,  false, 0, R::UpToDate,           -1},
        OutcomeCase{"ListedNoCamera",        true,  Absent,     Absent,   kNone, kNone,      -1,  false, 0, R::NoCamera,           -1},
        OutcomeCase{"ListedUnreadable",      true,  Outdated,   Unreadable, kNone, kNone,    -1,  false, 1, R::VersionsUnreadable, 300},
        OutcomeCase{"Updated",               false, Outdated,   Outdated, kNone, kSucceeded, -1,  false, 0, R::Updated,            -1},
        OutcomeCase{"UpdatedOneImageMissing",false, NoImage,    Outdated, kNone, kSucceeded, -1,  false, 1, R::ImageUnusable,      301},
        OutcomeCase{"NoCamera",              false, Absent,     Absent,   kNone, kNothing,   100, false, 2, R::NoCamera,           -1},
        OutcomeCase{"Current",               false, Current,    Current,  kNone, kNothing,   100, false, 2, R::UpToDate,           100},
        OutcomeCase{"CurrentButUnreadable",  false, Current,    Unreadable, kNone, kNothing, 100, false, 1, R::VersionsUnreadable, 300},
        OutcomeCase{"BatteryLow",            false, Outdated,   Outdated, kNone, kRefused,   223, false, 1, R::Refused,            223},
        OutcomeCase{"RefusedWithoutACode",   false, Outdated,   Outdated, kNone, kRefused,   -1,  false, 1, R::Refused,            306},
        OutcomeCase{"Failed",                false, Outdated,   Outdated, kNone, kFailed,    127, false, 1, R::Failed,             127},
        OutcomeCase{"FailedAndLeftOut",      false, NoImage,    Outdated, kNone, kFailed,    130, false, 1, R::Failed,             130},
        OutcomeCase{"AnotherUpdater",        false, Absent,     Absent,   R::AnotherUpdater, kNone, -1, false, 1, R::AnotherUpdater, 302},
        OutcomeCase{"LockUnusable",          false, Absent,     Absent,   R::CameraLockUnusable, kNone, -1, false, 1, R::CameraLockUnusable, 303},
        OutcomeCase{"SetupFailed",           false, Absent,     Absent,   R::SetupFailed, kNone, -1,  false, 1, R::SetupFailed,        304},
        OutcomeCase{"UpdatedConsoleFailed",  false, Outdated,   Outdated, kNone, kSucceeded, -1,  true,  1, R::OutputFailed,       305},
        OutcomeCase{"NoCameraConsoleFailed", false, Absent,     Absent,   kNone, kNothing,   100, true,  1, R::OutputFailed,       305},
        OutcomeCase{"FailedConsoleFailed",   false, Outdated,   Outdated, kNone, kFailed,    127, true,  1, R::Failed,             127}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return info.param.label; });
// clang-format on

TEST(OutcomeDescription, NamesTheProgramsOwnCodesAndAMissingCamera)
{
    // The program's own reasons, such as a missing camera or an unusable image, get fixed texts.
    EXPECT_EQ(OutcomeDescription({2, RunReason::NoCamera, -1}), "No camera found.");
    EXPECT_EQ(OutcomeDescription({1, RunReason::ImageUnusable, kErrorImageUnusable}),
              "A firmware image of the updater is missing or damaged. Reinstall the updater.");
    // The updater's own codes take their texts from the translations.
    EXPECT_EQ(OutcomeDescription({1, RunReason::Failed, 127}), std::nullopt);
    // Success has no description either; only the program's own reasons do.
    EXPECT_EQ(OutcomeDescription({0, RunReason::Updated, -1}), std::nullopt);
}

} // namespace
