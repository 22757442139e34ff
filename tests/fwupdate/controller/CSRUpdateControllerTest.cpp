/*
 * Checks the CSR update controller against scripted fake tasks registered through a shared test
 * harness. Each test registers tasks, starts a run, then compares the controller's log, the
 * harness journal of task calls, the harness clock's sleeps, and the progress and result queries
 * with the expected values. A task's script decides whether it accepts the start, what total
 * progress it reports, what result it gives and whether it reports several devices. The factory
 * test checks that the created controller has this concrete type and starts idle.
 */
#include "fwupdate/controller/CSRUpdateController.h"

#include "fwupdate/controller/ControllerFactory.h"
#include "support/ControllerHarness.h"
#include "support/FakeTask.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using corvane::fwupdate::controller::CSRUpdateController;
using corvane::test::ControllerHarness;
using corvane::test::FakeTask;
using corvane::test::LogEntry;
using corvane::util::LogLevel;
using Script = FakeTask::Script;

// The harness base is built before the `controller` member, so `Services()` can already be called
// in that member's initializer. The `log`, `journal` and `clock` objects the tests read also come
// from the harness.
class CSRControllerTest : public testing::Test, protected ControllerHarness {
protected:
    // The sink is attached before any test body runs, so the log holds every entry from the first
    // `StartUpdate` call onwards.
    CSRControllerTest() { controller.GetLogger()->AddLogProvider(log); }

    // By default the task gets an empty script and is enabled. The returned reference lets a test
    // adjust the task after registering it.
    FakeTask& Add(std::string id, std::string name, Script script = {}, bool enabled = true)
    {
        return Register(controller, std::move(id), std::move(name), std::move(script), enabled);
    }

    CSRUpdateController controller{Services()};
};

// The disabled middle task is skipped with one Info line, and the two enabled tasks get
// `PerformUpdate` in registration order without any pause. No script sets a total, so polling
// keeps returning -1 and the run stays open. With no result yet, `GetUpdateResult` returns false,
// and a second start is refused.
TEST_F(CSRControllerTest, TasksWithoutATotalKeepTheRunGoing)
{
    Add("video", "Video");
    Add("eeprom", "EEPROM", {}, false);
    Add("other", "Other");

    ASSERT_TRUE(controller.StartUpdate());
    EXPECT_EQ(log->Entries(), (std::vector<LogEntry>{{LogLevel::Info, "Skipping disabled task 'EEPROM'."}}));
    EXPECT_EQ(journal->Entries(), (std::vector<std::string>{"video.PerformUpdate", "other.PerformUpdate"}));
    EXPECT_EQ(clock->Slept().count(), 0) << "no pauses";
    for (int poll = 0; poll < 3; ++poll)
        EXPECT_EQ(controller.GetTotalProgress(), -1);
    EXPECT_FALSE(controller.IsIdle());
    EXPECT_EQ(controller.GetCurrentOperationProgress(), 100) << "the last task started is the current one";
    bool success = false;
    EXPECT_FALSE(controller.GetUpdateResult(success));
    EXPECT_FALSE(controller.StartUpdate());
}

// `result` is the single result the task's script gives, where nullopt means none. `hasResult` is
// what `GetUpdateResult` should return. `idle` picks the total expected after the result is read:
// -1 if idle, otherwise 100.
struct EndCase {
    std::string label;
    std::optional<bool> result;
    bool idle;
    bool hasResult;
};

// gtest calls this overload to print a parameter, so failures show only the case label.
void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.label;
}

class CSRControllerEnd : public CSRControllerTest, public testing::WithParamInterface<EndCase> {};

// The script's total of 100 ends the run at the first poll after the start, so the controller is
// idle by the next line.
TEST_P(CSRControllerEnd, PollingTheTotalEndsTheRunAtOneHundred)
{
    Script script;
    script.totalProgress = 100;
    script.results = {GetParam().result};
    Add("video", "Video", script);

    EXPECT_EQ(controller.GetTotalProgress(), -1) << "no current task yet";
    ASSERT_TRUE(controller.StartUpdate());
    EXPECT_EQ(controller.GetTotalProgress(), 100);
    EXPECT_TRUE(controller.IsIdle());
    // `success` is seeded with the opposite of the expected value, so a passing check proves the
    // call wrote it. For example, with result true it starts false. With nullopt,
    // `value_or(false)` gives false, so it starts true.
    bool success = !GetParam().result.value_or(false);
    EXPECT_EQ(controller.GetUpdateResult(success), GetParam().hasResult);
    if (GetParam().hasResult) {
        EXPECT_EQ(success, *GetParam().result);
    }
    // After the result is read, a run with a result still reports 100, while a run without one
    // reports -1 again.
    EXPECT_EQ(controller.GetTotalProgress(), GetParam().idle ? -1 : 100);
}

// The label becomes the test name suffix, so each label must be a valid, unique identifier.
INSTANTIATE_TEST_SUITE_P(Results, CSRControllerEnd,
                         testing::Values(EndCase{"Succeeded", true, false, true}, EndCase{"Failed", false, false, true},
                                         EndCase{"NoResultGoesBackToIdle", std::nullopt, true, false}),
                         [](const testing::TestParamInfo<EndCase>& info) { return info.param.label; });

// The refused second task stops the sequence, so "other" is never asked to update, while "video"
// was already started. The run ends with a stored result of false, and "video" stays the current
// task at 100.
TEST_F(CSRControllerTest, ARefusedSecondTaskLeavesTheFirstStartedAndTheRunFailed)
{
    Script refusing;
    refusing.starts = {false};
    Add("video", "Video");
    Add("eeprom", "EEPROM", refusing);
    Add("other", "Other");

    EXPECT_FALSE(controller.StartUpdate());
    EXPECT_EQ(log->Entries(), (std::vector<LogEntry>{{LogLevel::Info, "Unable to start task 'EEPROM'"}}));
    EXPECT_EQ(journal->Entries(), (std::vector<std::string>{"video.PerformUpdate", "eeprom.PerformUpdate"}));
    bool success = true;
    EXPECT_TRUE(controller.GetUpdateResult(success));
    EXPECT_FALSE(success);
    EXPECT_EQ(controller.GetCurrentOperationProgress(), 100) << "the first task is still the current one";
    EXPECT_EQ(controller.GetTotalProgress(), 100);
}

// The same warning is logged both with no tasks at all and with only a disabled task. In neither
// case is the error code changed from -1.
TEST_F(CSRControllerTest, NoEnabledTaskLeavesTheErrorCodeAlone)
{
    const LogEntry nothingToDo{LogLevel::Warning, "No enabled tasks.Nothing to do."};
    EXPECT_FALSE(controller.StartUpdate());
    Add("video", "Video", {}, false);
    EXPECT_FALSE(controller.StartUpdate());
    EXPECT_EQ(log->Entries(), (std::vector<LogEntry>{nothingToDo, nothingToDo}));
    EXPECT_EQ(controller.GetErrorCode(), -1);
    EXPECT_TRUE(controller.IsIdle());
}

// The device report of a disabled task still blocks the start with error code 131. This happens
// before any task gets `PerformUpdate`, so the journal stays empty.
TEST_F(CSRControllerTest, SeveralDevicesRefuseTheStartWith131)
{
    Script several;
    several.device.multipleDevices = true;
    Add("video", "Video");
    Add("eeprom", "EEPROM", several, false);
    EXPECT_FALSE(controller.StartUpdate());
    EXPECT_EQ(log->Entries(), (std::vector<LogEntry>{{LogLevel::Warning, "Multiple devices detected"}}));
    EXPECT_EQ(controller.GetErrorCode(), 131);
    EXPECT_TRUE(journal->Entries().empty());
}

// The `dynamic_cast` succeeds only if the factory's result has this concrete type.
TEST(CSRControllerFactory, CreatesTheVariant)
{
    const auto controller = corvane::fwupdate::controller::CreateCSRUpdateController();
    EXPECT_NE(dynamic_cast<CSRUpdateController*>(controller.get()), nullptr);
    EXPECT_TRUE(controller->IsIdle());
}

} // namespace
