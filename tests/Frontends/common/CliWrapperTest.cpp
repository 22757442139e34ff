/*
 * Drives the command-line wrapper end to end, checking the banner, the task listing, enabling by
 * version, exit codes, start refusals and the log file. Most tests build the wrapper on a real
 * UpdateController whose backend registers scripted fake tasks, then capture the console and read
 * back the log file. Each test sets the fixture fields first, then calls Wrapper(), Initialize(),
 * InitializeTasks() and PerformUpdate() in that order. The Console capture is opened at the point
 * where only part of the output is wanted. A second fixture swaps in a gmock controller and a
 * virtual clock to pin down the progress dots and poll timing.
 */
#include "Frontends/common/cliwrapper.h"

#include "fwupdate/controller/UpdateController.h"
#include "support/Console.h"
#include "support/ControllerHarness.h"
#include "support/FakeTask.h"
#include "support/LogText.h"
#include "support/RecordingLog.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The log file opened as the program's entry opens it; nothing when it cannot be.
std::optional<corvane::util::OpenedLogFile> OpenLog(const std::string& path)
{
    // The file is opened for appending and created with owner-only rights, so a second run adds to
    // what an earlier one wrote; when the parent directory is missing the open fails and the
    // wrapper is handed nothing, which GoesOnWithoutALogFile relies on.
    corvane::platform::FileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!file)
        return std::nullopt;
    return corvane::util::OpenedLogFile{path, std::move(file)};
}

using namespace std::chrono_literals;
using corvane::fwupdate::DeviceInfo;
using corvane::fwupdate::ImageInfo;
using corvane::fwupdate::IUpdateController;
using corvane::fwupdate::VersionRelation;
using corvane::fwupdate::clifrontend::CliEngine;
using corvane::fwupdate::clifrontend::cliwrapper;
using corvane::fwupdate::clifrontend::GetVersionRelationString;
using corvane::fwupdate::controller::UpdateController;
using corvane::test::Console;
using corvane::test::ControllerHarness;
using corvane::test::FakeTask;
using corvane::test::TempDir;
using Script = FakeTask::Script;

// Must match the wrapper's banner for the version "2.0" and build "15" that Wrapper() and
// RunUpdate() pass in; the leading line feeds are part of the logged message.
const std::string kBanner = "\n\n>>>> Corva Firmware Update Tool (CLI mode) version:2.0(15)";

// Accepts every registration; supplying it through the services lets Initialize() succeed, while
// leaving it out (withPnp false) makes initialization fail.
class NullPnpProvider : public corvane::util::IPnpProvider {
public:
    bool RegisterDeviceEventHandler(corvane::util::IPnpEventHandler*) override { return true; }
    bool UnregisterDeviceEventHandler(corvane::util::IPnpEventHandler*) override { return true; }
};

// Remembers the name of the image source it was given.
class ImageNameTask : public FakeTask {
public:
    using FakeTask::FakeTask;
    // Stores the provider's source name, or an empty string when handed null, so a test can see
    // which image the wrapper gave each task.
    void SetImageProvider(std::unique_ptr<corvane::fwupdate::IImageProvider> provider) override
    {
        imageName = provider ? provider->GetSourceName() : "";
    }
    std::string imageName;
};

// Only the two version strings are set; every other field keeps the Script default.
Script Versions(std::string device, std::string image)
{
    Script script;
    script.device.version = std::move(device);
    script.image.version = std::move(image);
    return script;
}

// An empty DeviceInfo means no connected device; the listing then shows "Device: (none)" and the
// task ends up disabled even when forced.
Script NoDevice()
{
    Script script;
    script.device = DeviceInfo{};
    return script;
}

// The wrapper on a real controller whose backend registers fake tasks.
class CliWrapperTest : public testing::Test, protected ControllerHarness {
protected:
    // One fake task to register: its id, its display name, and the script it plays.
    struct TaskSpec {
        std::string id;
        std::string name;
        Script script = {};
    };

    // The first callable builds the controller from the harness services, adding the null PnP
    // provider only when withPnp is set, and keeps a raw pointer in `controller` while ownership
    // passes to the wrapper. The second registers one ImageNameTask per entry of `tasks`, keeping
    // raw pointers in `registered` after moving each task into the controller, and returns
    // registrationSucceeds. Both run only when the wrapper calls them, so `controller` stays null
    // and `registered` stays empty until then.
    CliEngine Engine()
    {
        return {[this] {
                    auto services = Services();
                    if (withPnp)
                        services.createPnpProvider = [] { return std::make_unique<NullPnpProvider>(); };
                    auto created = std::make_unique<UpdateController>(services);
                    controller = created.get();
                    return created;
                },
                [this](IUpdateController& target) {
                    for (const auto& wanted : tasks) {
                        auto task = std::make_unique<ImageNameTask>(wanted.id, wanted.name, journal);
                        task->script = wanted.script;
                        registered.push_back(task.get());
                        EXPECT_TRUE(target.RegisterTask(std::move(task)));
                    }
                    return registrationSucceeds;
                }};
    }

    // The log file is opened anew on every call, so a test changes logPath before creating the
    // wrapper; force is passed straight through.
    std::unique_ptr<cliwrapper> Wrapper(bool force = false)
    {
        return std::make_unique<cliwrapper>(OpenLog(logPath), "2.0", "15", force, Engine());
    }

    // The log file with every timestamp checked and replaced by "T".
    std::string LogFile() const { return corvane::test::MaskTimestamps(corvane::test::ReadFile(logPath)); }

    // Two tasks with default scripts, unless a test replaces the list before calling Wrapper().
    std::vector<TaskSpec> tasks{{"video", "Video"}, {"eeprom", "EEPROM"}};
    bool withPnp = true;
    bool registrationSucceeds = true;
    // Non-owning; valid only while the wrapper that owns the controller lives.
    UpdateController* controller = nullptr;
    std::vector<ImageNameTask*> registered;
    TempDir dir;
    // Declared after dir, so dir is constructed before this initializer uses it.
    std::string logPath = (dir / "LogFile.log").string();
};

// Video (1.0 to 2.0) is enabled and gets a relation line; EEPROM, without a device, is disabled
// and gets none. The console and the file carry the same lines, differing only in the prefix and
// its padding.
TEST_F(CliWrapperTest, ListsTheTasksOnTheConsoleAndInTheLogFile)
{
    tasks = {{"video", "Video", Versions("1.0", "2.0")}, {"eeprom", "EEPROM", NoDevice()}};
    Console console;
    auto wrapper = Wrapper();
    ASSERT_TRUE(wrapper->Initialize());
    wrapper->InitializeTasks();

    EXPECT_EQ(console.Text(), "Info: " + kBanner +
                                  "\n"
                                  "Info: Tasks:\n\n"
                                  "Info:   video\n"
                                  "Info:     Enabled: yes\n"
                                  "Info:     Device: Camera\tVersion: 1.0\n"
                                  "Info:     Image: IMAGE\tTarget Version: 2.0\n"
                                  "Info:     => Target version newer than current\n\n"
                                  "Info:   eeprom\n"
                                  "Info:     Enabled: no\n"
                                  "Info:     Device: (none)\n"
                                  "Info:     Image: IMAGE\tTarget Version: 2.0\n");
    EXPECT_EQ(LogFile(), "[T] Info:    " + kBanner +
                             "\n"
                             "[T] Info:    Tasks:\n\n"
                             "[T] Info:      video\n"
                             "[T] Info:        Enabled: yes\n"
                             "[T] Info:        Device: Camera\tVersion: 1.0\n"
                             "[T] Info:        Image: IMAGE\tTarget Version: 2.0\n"
                             "[T] Info:        => Target version newer than current\n\n"
                             "[T] Info:      eeprom\n"
                             "[T] Info:        Enabled: no\n"
                             "[T] Info:        Device: (none)\n"
                             "[T] Info:        Image: IMAGE\tTarget Version: 2.0\n");
    // The wrapper handed each task an image source, checked here by its name.
    EXPECT_EQ(registered[0]->imageName, "VIDEO");
    EXPECT_EQ(registered[1]->imageName, "EEPROM");
}

TEST_F(CliWrapperTest, AnotherRunAppendsToTheLogFile)
{
    // The text from an earlier run must survive at the head of the file.
    dir.Write("LogFile.log", "earlier run\n");
    Console console;
    auto wrapper = Wrapper(true);
    ASSERT_TRUE(wrapper->Initialize());
    // Drains the capture; only the file is checked here.
    console.Text();

    // With force set, the banner is followed by the force notice.
    EXPECT_EQ(LogFile(), "earlier run\n[T] Info:    " + kBanner + "\n[T] Info:    Performing force update.\n");
}

// One row of the enabling table: the script, the force flag, whether the task should end enabled,
// and the expected relation text.
struct EnableCase {
    std::string label;
    Script script;
    bool force;
    bool enabled;
    // The relation line, empty when there is none.
    std::string relation;

    // Lets gtest print the row as its label instead of raw bytes.
    friend void PrintTo(const EnableCase& c, std::ostream* out) { *out << c.label; }
};

class EnableTest : public CliWrapperTest, public testing::WithParamInterface<EnableCase> {};

TEST_P(EnableTest, EnablesTasksByTheirVersions)
{
    const EnableCase& c = GetParam();
    tasks = {{"video", "Video", c.script}};
    Console console;
    auto wrapper = Wrapper(c.force);
    ASSERT_TRUE(wrapper->Initialize());
    wrapper->InitializeTasks();
    const std::string output = console.Text();

    // Read from the controller itself, not only from the printed listing.
    EXPECT_EQ(controller->IsTaskEnabled("video"), c.enabled);
    EXPECT_NE(output.find(c.enabled ? "Info:     Enabled: yes\n" : "Info:     Enabled: no\n"), std::string::npos);
    // No relation line at all, checked by the absence of any "=>" marker.
    if (c.relation.empty())
        EXPECT_EQ(output.find("=>"), std::string::npos);
    else
        EXPECT_NE(output.find("Info:     => " + c.relation + "\n\n"), std::string::npos) << output;
}

// An empty ImageInfo means there is no image for the task.
Script NoImage()
{
    Script script;
    script.image = ImageInfo{};
    return script;
}

// Worked cases: 2.0 over 2.0 is "same" and stays disabled unless forced; 3.0 over 2.0 is "older"
// and is enabled only because it is forced; an empty device version gives "unknown" and stays
// disabled. A missing device or image keeps the task disabled even when forced and prints no
// relation. The last argument names each instance by its label.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnableTest,
    testing::Values(EnableCase{"Newer", Versions("1.0", "2.0"), false, true, "Target version newer than current"},
                    EnableCase{"Same", Versions("2.0", "2.0"), false, false, "Target version same as current"},
                    EnableCase{"SameForced", Versions("2.0", "2.0"), true, true, "Target version same as current"},
                    EnableCase{"OlderForced", Versions("3.0", "2.0"), true, true, "Target version older than current"},
                    EnableCase{"Unknown", Versions("", "2.0"), false, false, "Source or target version unknown"},
                    EnableCase{"NoDeviceForced", NoDevice(), true, false, ""},
                    EnableCase{"NoImageForced", NoImage(), true, false, ""}),
    [](const testing::TestParamInfo<EnableCase>& info) { return info.param.label; });

TEST_F(CliWrapperTest, ListingDisablesATaskEnabledBefore)
{
    tasks = {{"video", "Video", Versions("2.0", "2.0")}};
    // The wrapper is created before the capture here; the Text() call below only drains it.
    auto wrapper = Wrapper();
    Console console;
    ASSERT_TRUE(wrapper->Initialize());
    // Registered tasks start enabled.
    EXPECT_TRUE(controller->IsTaskEnabled("video"));
    // Equal versions without force turn the task off, undoing its enabled start.
    wrapper->InitializeTasks();
    console.Text();
    EXPECT_FALSE(controller->IsTaskEnabled("video"));
}

TEST_F(CliWrapperTest, SuccessfulUpdateEndsWithZero)
{
    // Video needs the update; EEPROM, equal at 2.0, is disabled and must be skipped.
    tasks = {{"video", "Video", Versions("1.0", "2.0")}, {"eeprom", "EEPROM", Versions("2.0", "2.0")}};
    Console console;
    auto wrapper = Wrapper();
    ASSERT_TRUE(wrapper->Initialize());
    wrapper->InitializeTasks();
    // A finished, successful update exits with zero.
    EXPECT_EQ(wrapper->PerformUpdate(), 0);
    const std::string output = console.Text();
    // The progress line may break into the worker's lines.
    std::string plain = corvane::test::WithoutDots(output);
    // Progress dots and line breaks can land inside other lines, so both are removed before
    // searching for fixed phrases.
    std::erase(plain, '\n');

    EXPECT_NE(plain.find("Info: Starting update "), std::string::npos) << output;
    EXPECT_NE(plain.find("Info: Update started"), std::string::npos) << output;
    EXPECT_NE(plain.find("Info: Starting task 'Video' "), std::string::npos) << output;
    // Then what the camera reports once back from its restart.
    EXPECT_TRUE(output.ends_with("Info: Update successful.\nInfo: The camera now reports VIDEO 2.0 and EEPROM 2.0.\n"))
        << output;
    // The disabled task is skipped with a debug line: in the file, not on the console.
    EXPECT_EQ(output.find("Skipping"), std::string::npos);
    // Debug lines reach only the log file, which is where the skip of the disabled task shows.
    EXPECT_NE(LogFile().find("[T] Debug:   Skipping disabled task 'EEPROM'.\n"), std::string::npos);
    EXPECT_NE(LogFile().find("[T] Info:    Update successful.\n"), std::string::npos);
}

TEST_F(CliWrapperTest, FailedUpdateEndsWithOneAndTheErrorPrefixTwice)
{
    Script failing = Versions("1.0", "2.0");
    // The task's single run reports failure.
    failing.results = {false};
    tasks = {{"video", "Video", failing}};
    Console console;
    auto wrapper = Wrapper();
    ASSERT_TRUE(wrapper->Initialize());
    wrapper->InitializeTasks();
    // A failed run exits with one.
    EXPECT_EQ(wrapper->PerformUpdate(), 1);
    const std::string output = console.Text();
    // The progress line may break into the worker's lines.
    std::string plain = corvane::test::WithoutDots(output);
    std::erase(plain, '\n');

    // The message already starts with "ERROR: " and the logger adds its own level prefix, hence
    // the doubled prefix.
    EXPECT_TRUE(plain.ends_with("ERROR: ERROR: Update failed")) << output;
    EXPECT_NE(plain.find("ERROR: Task 'Video' failed"), std::string::npos) << output;
    EXPECT_NE(LogFile().find("[T] ERROR:   ERROR: Update failed.\n"), std::string::npos);
}

TEST_F(CliWrapperTest, NothingToUpdateEndsWithTwo)
{
    tasks = {{"video", "Video", Versions("2.0", "2.0")}};
    auto wrapper = Wrapper();
    ASSERT_TRUE(wrapper->Initialize());
    wrapper->InitializeTasks();
    // Opened after InitializeTasks(), so only the output of PerformUpdate() is captured.
    Console console;
    // Exit code two is used when no task is enabled and nothing was started.
    EXPECT_EQ(wrapper->PerformUpdate(), 2);
    EXPECT_EQ(console.Text(), "Info: Starting update ...\n"
                              "Warning: No enabled tasks. Nothing to do.\n"
                              "Info: ERROR: Unable to start update.\n");
}

TEST_F(CliWrapperTest, OtherStartRefusalsEndWithOne)
{
    Script two = Versions("1.0", "2.0");
    // Reporting more than one device makes the controller refuse the start before any task runs.
    two.device.multipleDevices = true;
    tasks = {{"video", "Video", two}};
    auto wrapper = Wrapper();
    ASSERT_TRUE(wrapper->Initialize());
    wrapper->InitializeTasks();
    Console console;
    EXPECT_EQ(wrapper->PerformUpdate(), 1);
    EXPECT_EQ(console.Text(), "Info: Starting update ...\n"
                              "Warning: Multiple devices detected\n"
                              "Info: ERROR: Unable to start update.\n");
    // The call journal proves the task was never asked to update.
    const auto calls = journal->Entries();
    EXPECT_EQ(std::ranges::find(calls, "video.PerformUpdate"), calls.end());
}

TEST_F(CliWrapperTest, LowHostBatteryIsRefusedWithItsOwnMessage)
{
    // The harness's host power check returns this result, and the start is refused with its own
    // message.
    hostPower = corvane::util::Result(223);
    auto wrapper = Wrapper();
    ASSERT_TRUE(wrapper->Initialize());
    wrapper->InitializeTasks();
    Console console;
    EXPECT_EQ(wrapper->PerformUpdate(), 1);
    EXPECT_EQ(console.Text(),
              "Info: ERROR: Unable to start update. \n"
              "ERROR: ERROR: Host need to be corrected to piwer source before performing the update.\n");
    // A refused start leaves no operation running: progress stays -1 and the controller is idle.
    EXPECT_EQ(controller->GetCurrentOperationProgress(), -1);
    EXPECT_TRUE(controller->IsIdle());
}

TEST_F(CliWrapperTest, ATaskRefusingTheUpdateGivesOnlyTheGeneralMessage)
{
    Script refusing = Versions("1.0", "2.0");
    // The task's refusal and its error code do not reach the console; only the general line is
    // printed.
    refusing.canPerform = false;
    refusing.errorCode = 218;
    tasks = {{"video", "Video", refusing}};
    auto wrapper = Wrapper();
    ASSERT_TRUE(wrapper->Initialize());
    wrapper->InitializeTasks();
    Console console;
    EXPECT_EQ(wrapper->PerformUpdate(), 1);
    EXPECT_EQ(console.Text(), "Info: ERROR: Unable to start update. \n");
}

TEST_F(CliWrapperTest, WithoutPnpMonitoringInitialisationFails)
{
    withPnp = false;
    Console console;
    auto wrapper = Wrapper();
    // Without a PnP provider, initialization fails before the banner is printed and before any
    // task is registered.
    EXPECT_FALSE(wrapper->Initialize());
    // Log() still works on a wrapper whose initialization failed, and it prefixes the message with
    // Info.
    wrapper->Log("Error while intializing update controller");
    EXPECT_EQ(console.Text(), "ERROR: Update controller was unable to provide PnP monitoring.\n"
                              "Info: Error while intializing update controller\n");
    EXPECT_TRUE(registered.empty());
}

TEST_F(CliWrapperTest, FailedRegistrationIsLogged)
{
    // The registration callback still registers the tasks, then reports failure.
    registrationSucceeds = false;
    Console console;
    auto wrapper = Wrapper();
    EXPECT_FALSE(wrapper->Initialize());
    wrapper->Log("Error while intializing update controller");
    // The banner comes first, so registration runs after it.
    EXPECT_EQ(console.Text(), "Info: " + kBanner +
                                  "\n"
                                  "Info: ERROR: Unable to register backend.\n\n"
                                  "Info: Error while intializing update controller\n");
}

TEST_F(CliWrapperTest, GoesOnWithoutALogFile)
{
    // A parent directory that does not exist makes OpenLog() return nothing.
    logPath = (dir / "missing" / "LogFile.log").string();
    Console console;
    auto wrapper = Wrapper();
    // A missing log file is reported but does not stop initialization, and the console still
    // carries the banner.
    EXPECT_TRUE(wrapper->Initialize());
    EXPECT_EQ(console.Text(), "ERROR: Unable to create text file logger: no safe directory for the log file\n"
                              "Info: " +
                                  kBanner + "\n");
}

// ---- The progress line, on a controller that plays a script ----

class MockController : public IUpdateController {
public:
    MOCK_METHOD(bool, RegisterTask, (std::unique_ptr<corvane::fwupdate::IUpdateTask>), (override));
    MOCK_METHOD(std::vector<const corvane::fwupdate::IUpdateTask*>, GetTasks, (), (const, override));
    MOCK_METHOD(std::vector<corvane::fwupdate::IUpdateTask*>, GetMutableTasks, (), (override));
    MOCK_METHOD(corvane::util::ILogger*, GetLogger, (), (const, override));
    MOCK_METHOD(corvane::util::IPnpProvider*, GetPnpProvider, (), (const, override));
    MOCK_METHOD(bool, SetTaskImageProvider, (std::string, std::unique_ptr<corvane::fwupdate::IImageProvider>),
                (override));
    MOCK_METHOD(bool, SetTaskProperty,
                (std::string, corvane::fwupdate::TaskPropertyId, const corvane::fwupdate::TaskPropertyValue&),
                (override));
    MOCK_METHOD(bool, IsTaskEnabled, (std::string), (const, override));
    MOCK_METHOD(bool, SetTaskEnabled, (std::string, bool), (override));
    MOCK_METHOD(bool, StartUpdate, (), (override));
    MOCK_METHOD(bool, CanPerformUpdate, (), (override));
    MOCK_METHOD(int, GetErrorCode, (), (const, override));
    MOCK_METHOD(void, Reset, (), (override));
    MOCK_METHOD(int, GetCurrentOperationProgress, (), (const, override));
    MOCK_METHOD(int, GetTotalProgress, (), (const, override));
    MOCK_METHOD(bool, GetUpdateResult, (bool&), (const, override));
    MOCK_METHOD(bool, IsIdle, (), (override));
    MOCK_METHOD(bool, IsDeviceInteresting, (const std::string&), (const, override));
    MOCK_METHOD(void, RevertToDefaultMode, (), (override));
    MOCK_METHOD(void, SetStartedByLauncher, (bool), (override));
    MOCK_METHOD(void, SetUpdaterRelaunch, (bool), (override));
    MOCK_METHOD(bool, SetVelmoraInfo, (bool), (override));
    MOCK_METHOD(bool, IsVelmora, (), (override));
    MOCK_METHOD(std::string, GetStoredBleName, (), (override));
    MOCK_METHOD(bool, GetBleDeviceName, (std::string&), (override));
    MOCK_METHOD(bool, SetBleDeviceName, (std::string), (override));
};

// An update started on a scripted controller, its polls on the virtual clock.
class CliWrapperProgress : public testing::Test {
protected:
    // Runs the update on a controller that starts it, with the test's
    // expectations; its exit code, with the console's text in `text`.
    int RunUpdate(const std::function<void(MockController&)>& expect, std::string& text)
    {
        // The mock is built inside the factory, so its defaults and the test's expectations exist
        // before the wrapper calls anything. The defaults make the controller ready and startable
        // and route its logger and PnP provider to the fixture's. The test's EXPECT_CALLs, added
        // afterwards, take precedence over them.
        auto script = [&] {
            auto mock = std::make_unique<testing::NiceMock<MockController>>();
            ON_CALL(*mock, GetPnpProvider).WillByDefault(testing::Return(&pnp));
            ON_CALL(*mock, GetLogger).WillByDefault(testing::Return(&logger));
            ON_CALL(*mock, CanPerformUpdate).WillByDefault(testing::Return(true));
            ON_CALL(*mock, StartUpdate).WillByDefault(testing::Return(true));
            expect(*mock);
            return std::unique_ptr<IUpdateController>(std::move(mock));
        };
        // The registration callback registers nothing and succeeds.
        cliwrapper wrapper(OpenLog((dir / "LogFile.log").string()), "2.0", "15", false,
                           CliEngine{script, [](IUpdateController&) { return true; }});
        EXPECT_TRUE(wrapper.Initialize());
        // Opened after Initialize(), so the banner reaches only the recording logger, not the
        // captured text.
        Console console;
        const int status = wrapper.PerformUpdate();
        text = console.Text();
        return status;
    }

    // Installed for the fixture's lifetime by clockScope, which is declared after it so the
    // pointer exists first; sleeps advance this clock instead of real time.
    const std::shared_ptr<corvane::platform::VirtualClock> clock = std::make_shared<corvane::platform::VirtualClock>();
    corvane::platform::ScopedClock clockScope{clock};
    TempDir dir;
    NullPnpProvider pnp;
    // Receives every log line the wrapper sends through the mock's GetLogger.
    corvane::test::RecordingLogger logger;
};

TEST_F(CliWrapperProgress, OneDotPerChangeAndALineBreakOnEveryPollAtOneHundred)
{
    // Seven polls before the run reports its end.
    const std::vector<int> progress{-1, 10, 10, 50, -1, 100, 100, 100};
    std::string console;
    // Trace of the values: -1 prints nothing; 10 prints a dot; the second 10 prints nothing; 50
    // prints a dot; -1 prints nothing; the first 100 prints a dot; each of the three polls at 100
    // adds a line break, giving "...\n\n\n".
    EXPECT_EQ(
        RunUpdate(
            [&](MockController& mock) {
                // Each poll asks for the result, then for the progress, in strict order.
                testing::Sequence polls;
                for (int value : progress) {
                    EXPECT_CALL(mock, GetUpdateResult).InSequence(polls).WillOnce(testing::Return(false));
                    EXPECT_CALL(mock, GetCurrentOperationProgress).InSequence(polls).WillOnce(testing::Return(value));
                }
                // The ninth look at the result reports success, and the update returns zero.
                EXPECT_CALL(mock, GetUpdateResult)
                    .InSequence(polls)
                    .WillOnce(testing::DoAll(testing::SetArgReferee<0>(true), testing::Return(true)));
            },
            console),
        0);
    // Log lines go to the recording logger; the dots and line breaks are not logged.
    EXPECT_EQ(console, "...\n\n\n");
    // Eight polls that found no result account for 8s of virtual time.
    EXPECT_EQ(clock->Slept(), 8s);
    const std::vector<corvane::test::LogEntry> expected{
        {corvane::util::LogLevel::Info, kBanner},
        {corvane::util::LogLevel::Info, "Starting update ..."},
        {corvane::util::LogLevel::Info, "Update started."},
        {corvane::util::LogLevel::Info, "Update successful."},
    };
    EXPECT_EQ(logger.Entries(), expected);
}

TEST_F(CliWrapperProgress, AnUpdateThatEndsBetweenTwoPollsIsSeenAtOnce)
{
    std::string console;
    EXPECT_EQ(RunUpdate(
                  [](MockController& mock) {
                      // Steady progress at 40 gives exactly one dot.
                      ON_CALL(mock, GetCurrentOperationProgress).WillByDefault(testing::Return(40));
                      // Running at the first poll, idle at the third look after it.
                      EXPECT_CALL(mock, IsIdle)
                          .WillOnce(testing::Return(false))
                          .WillOnce(testing::Return(false))
                          .WillOnce(testing::Return(false))
                          .WillRepeatedly(testing::Return(true));
                      // No result at the first poll; success at the next look.
                      EXPECT_CALL(mock, GetUpdateResult)
                          .WillOnce(testing::Return(false))
                          .WillOnce(testing::DoAll(testing::SetArgReferee<0>(true), testing::Return(true)));
                  },
                  console),
              0);
    EXPECT_EQ(console, ".");
    // Only 300ms passed, so the wait between polls stops as soon as IsIdle turns true.
    EXPECT_EQ(clock->Slept(), 300ms) << "not the rest of the second";
}

TEST(CliWrapperRelations, TextsOfTheRelations)
{
    EXPECT_STREQ(GetVersionRelationString(VersionRelation::Unknown), "Source or target version unknown");
    EXPECT_STREQ(GetVersionRelationString(VersionRelation::TargetNewer), "Target version newer than current");
    EXPECT_STREQ(GetVersionRelationString(VersionRelation::TargetSame), "Target version same as current");
    EXPECT_STREQ(GetVersionRelationString(VersionRelation::TargetOlder), "Target version older than current");
    // A value outside the four named relations throws rather than returning a text.
    EXPECT_THROW(GetVersionRelationString(static_cast<VersionRelation>(4)), std::invalid_argument);
}

} // namespace
