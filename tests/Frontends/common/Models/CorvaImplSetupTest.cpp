// Setting up the window's model on the real engine and the emulated camera:
// controller, log file, task registration, which tasks are enabled, and the
// task table the window shows.
#include "Frontends/common/Models/FakeEngine.h"
#include "Frontends/common/Models/ModelFixture.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using corvane::frontend::CorvaImpl;
using corvane::frontend::ExtraTaskInfoDetails;
using corvane::frontend::LoadTranslations;
using corvane::frontend::LocalizedString;
using corvane::fwupdate::DeviceInfo;
using corvane::fwupdate::ImageInfo;
using corvane::test::Console;
using corvane::test::EmulatedCameras;
using corvane::test::FakeEngine;
using corvane::test::ModelFixture;
using corvane::test::ReadFile;

class CorvaImplSetup : public ModelFixture {
protected:
    // The three accessors pick the device, image and extra parts of one task's table entry. at
    // throws std::out_of_range for an id that is not in the table.
    const DeviceInfo& Device(CorvaImpl& model, const std::string& id)
    {
        return std::get<0>(model.taskInfoDetails().TaskInfo_.at(id));
    }
    const ImageInfo& Image(CorvaImpl& model, const std::string& id)
    {
        return std::get<1>(model.taskInfoDetails().TaskInfo_.at(id));
    }
    const ExtraTaskInfoDetails& Extra(CorvaImpl& model, const std::string& id)
    {
        return std::get<2>(model.taskInfoDetails().TaskInfo_.at(id));
    }
};

TEST_F(CorvaImplSetup, OutdatedCameraEnablesBothTasksWithTheirStatusInEnglishAndJapanese)
{
    // The real engine over the emulated outdated camera: both tasks are listed, enabled and marked
    // updatable.
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    auto model = InitializedModel();

    EXPECT_EQ(taskLines, "video\neeprom\n");
    EXPECT_TRUE(model->controller()->IsTaskEnabled("video"));
    EXPECT_TRUE(model->controller()->IsTaskEnabled("eeprom"));
    EXPECT_TRUE(model->HasConnectedDevices());
    EXPECT_TRUE(model->HasEnabledTasks());

    EXPECT_THAT(model->taskInfoDetails().TaskInfo_, testing::SizeIs(2));
    for (const std::string id : {"video", "eeprom"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Device(*model, id).present);
        EXPECT_TRUE(Image(*model, id).present);
        EXPECT_TRUE(Extra(*model, id).canUpdate);
        EXPECT_EQ(Extra(*model, id).versionStatus, "Update available");
    }
    // For video the device holds 2.5.4660 and the image 2.6.5012, an older device, which gives
    // Update available.
    EXPECT_EQ(Device(*model, "video").version, "2.5.4660");
    EXPECT_EQ(Image(*model, "video").version, "2.6.5012");

    // After switching to Japanese, rebuilding the table gives the Japanese status. It equals the
    // IDS_VERSION_TARGETNEWER translation, so the status is that key's text.
    LoadTranslations(QLocale(QLocale::Japanese, QLocale::Japan));
    model->GetTaskInfos();
    EXPECT_EQ(Extra(*model, "video").versionStatus, "アップデートがあります");
    EXPECT_EQ(LocalizedString("IDS_VERSION_TARGETNEWER").toStdString(), "アップデートがあります");
}

TEST_F(CorvaImplSetup, CurrentCameraLeavesTheTasksDisabled)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-current"));
    auto model = InitializedModel();

    // Device and image versions match, so neither task is enabled although the camera is
    // connected; the status is the IDS_VERSION_SAME text.
    EXPECT_FALSE(model->controller()->IsTaskEnabled("video"));
    EXPECT_FALSE(model->controller()->IsTaskEnabled("eeprom"));
    EXPECT_TRUE(model->HasConnectedDevices());
    EXPECT_FALSE(model->HasEnabledTasks());
    for (const std::string id : {"video", "eeprom"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Extra(*model, id).canUpdate);
        EXPECT_EQ(Extra(*model, id).versionStatus, LocalizedString("IDS_VERSION_SAME").toStdString());
        EXPECT_EQ(Extra(*model, id).versionStatus, "Up to date");
    }
}

TEST_F(CorvaImplSetup, WithoutACameraTheTableHoldsNoDevices)
{
    // An empty profile list means no camera. Both entries stay in the table with their images
    // present and no device, so nothing can update and the status is empty.
    EmulatedCameras cameras(std::vector<corvane::test::CameraProfile>{});
    auto model = InitializedModel();

    EXPECT_FALSE(model->HasConnectedDevices());
    EXPECT_FALSE(model->HasEnabledTasks());
    EXPECT_THAT(model->taskInfoDetails().TaskInfo_, testing::SizeIs(2));
    for (const std::string id : {"video", "eeprom"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Device(*model, id).present);
        EXPECT_TRUE(Image(*model, id).present);
        EXPECT_FALSE(Extra(*model, id).canUpdate);
        EXPECT_EQ(Extra(*model, id).versionStatus, "");
    }
}

TEST_F(CorvaImplSetup, TheTableIsInKeyOrderAndRebuiltEachTime)
{
    FakeEngine engine;
    // Device against image: equal gives Up to date, a newer device gives the camera-has-newer
    // text, and an (unknown) device version gives Version unknown.
    engine.tasks = {{"video", "Video", FakeEngine::Versions("2.0", "2.0")},
                    {"audio", "Audio", FakeEngine::Versions("3.0", "2.0")},
                    {"codec", "Codec", FakeEngine::Versions("(unknown)", "2.0")}};
    auto model = InitializedModel(engine.Engine());
    model->GetTaskInfos();

    std::vector<std::pair<std::string, std::string>> statuses;
    for (const auto& [id, entry] : model->taskInfoDetails().TaskInfo_)
        statuses.emplace_back(id, std::get<2>(entry).versionStatus);
    // TaskInfo_ iterates in key order (audio, codec, video), not in the order the tasks were
    // registered.
    EXPECT_THAT(statuses,
                testing::ElementsAre(testing::Pair("audio", "The camera has a newer version"),
                                     testing::Pair("codec", "Version unknown"), testing::Pair("video", "Up to date")));

    // registered[0] is video. Raising its image to 2.1 and calling GetTaskInfos again makes video
    // updatable, so the table is rebuilt from the tasks each time.
    engine.registered[0]->script.image.version = "2.1";
    model->GetTaskInfos();
    EXPECT_TRUE(Extra(*model, "video").canUpdate);
}

TEST_F(CorvaImplSetup, BannerThenImageProvidersNamedByTheUpperCaseId)
{
    FakeEngine engine;
    auto model = InitializedModel(engine.Engine());

    // The log opens with an empty Info line, a blank line and the banner naming UI mode and
    // version 3.1.4.
    EXPECT_THAT(LogFile(),
                testing::StartsWith("[T] Info:    \n\n>>>> Corva Firmware Update Tool (UI mode) version:3.1.4\n"));
    EXPECT_TRUE(model->HasLogFile());
    // Image providers are registered in task order, each named by its id in upper case.
    EXPECT_EQ(engine.registered[0]->imageName, "VIDEO");
    EXPECT_EQ(engine.registered[1]->imageName, "EEPROM");
}

TEST_F(CorvaImplSetup, NoLoggerStopsTheSetUpSilently)
{
    FakeEngine engine;
    // Without a logger the set-up stops before registration and no log file is created; the table
    // stays empty even after GetTaskInfos.
    engine.withLogger = false;
    auto model = InitializedModel(engine.Engine());

    EXPECT_FALSE(engine.registrationAsked);
    EXPECT_FALSE(std::filesystem::exists(logPath));
    model->GetTaskInfos();
    EXPECT_TRUE(model->taskInfoDetails().TaskInfo_.empty());
    EXPECT_FALSE(model->HasConnectedDevices());
}

TEST_F(CorvaImplSetup, ALogFileThatCannotBeOpenedIsNotedAndTheTasksStillRegister)
{
    FakeEngine engine;
    // The log's folder does not exist, so opening fails. The text and path go to stderr and the
    // model has no log file, but registration and device detection still go ahead and the folder
    // is not created.
    logPath = (dir / "missing-folder" / "run.log").string();
    testing::internal::CaptureStderr();
    auto model = InitializedModel(engine.Engine());
    const std::string systemLog = testing::internal::GetCapturedStderr();

    EXPECT_THAT(systemLog, testing::HasSubstr(": Falied\n"));
    EXPECT_THAT(systemLog, testing::HasSubstr(logPath));
    EXPECT_FALSE(model->HasLogFile());
    EXPECT_TRUE(engine.registrationAsked);
    EXPECT_EQ(engine.registered[0]->imageName, "VIDEO");
    EXPECT_TRUE(model->HasConnectedDevices());
    EXPECT_FALSE(std::filesystem::exists(logPath));
}

TEST_F(CorvaImplSetup, ALogPlaceAnotherUserCouldHavePreparedIsNotWrittenTo)
{
    namespace fs = std::filesystem;
    // Stands for another user's file; its contents must survive every case below, and no new file
    // may appear beside it.
    const fs::path target = dir / "someone-elses" / "file";
    const std::string untouched = "not the window's\n";
    struct Place {
        const char* what;
        // Prepares the log place and names the log file.
        std::function<fs::path()> make;
    };
    // Each place must be refused: a link at the log's name, a dangling link whose target must not
    // be created, a linked folder, a folder others may write to, and a FIFO.
    const std::vector<Place> places{
        {"a link at the log's name",
         [&] {
             fs::create_directories(dir / "logs");
             fs::create_symlink(target, dir / "logs" / "run.log");
             return dir / "logs" / "run.log";
         }},
        {"a link to nothing at the log's name",
         [&] {
             fs::create_directories(dir / "dangling");
             fs::create_symlink(dir / "someone-elses" / "new", dir / "dangling" / "run.log");
             return dir / "dangling" / "run.log";
         }},
        {"a linked log folder",
         [&] {
             fs::create_directory_symlink(target.parent_path(), dir / "linked");
             return dir / "linked" / "run.log";
         }},
        {"a folder others may write to",
         [&] {
             fs::create_directories(dir / "open");
             // perms::all adds write access for group and others, which is what this case expects
             // to be refused.
             fs::permissions(dir / "open", fs::perms::all);
             return dir / "open" / "run.log";
         }},
        {"a FIFO at the log's name",
         [&] {
             fs::create_directories(dir / "fifo");
             // 0600 limits the FIFO to this user; the case still expects it to be refused.
             EXPECT_EQ(mkfifo((dir / "fifo" / "run.log").c_str(), 0600), 0);
             return dir / "fifo" / "run.log";
         }},
    };
    for (const auto& place : places) {
        // Each round starts from a fresh copy of the other user's file, so an earlier round cannot
        // hide a write made in a later one.
        fs::remove_all(target.parent_path());
        dir.Write("someone-elses/file", untouched);
        logPath = place.make().string();
        FakeEngine engine;
        testing::internal::CaptureStderr();
        auto model = InitializedModel(engine.Engine());
        const std::string systemLog = testing::internal::GetCapturedStderr();
        // For every place: no log file, a note on stderr, registration still asked for, the target
        // unchanged, and nothing created through a link.
        EXPECT_FALSE(model->HasLogFile()) << place.what;
        EXPECT_THAT(systemLog, testing::HasSubstr("The window's log is not written: ")) << place.what;
        EXPECT_TRUE(engine.registrationAsked) << place.what;
        EXPECT_EQ(ReadFile(target.string()), untouched) << place.what;
        EXPECT_FALSE(fs::exists(dir / "someone-elses" / "new")) << place.what;
        EXPECT_FALSE(fs::exists(dir / "someone-elses" / "run.log")) << place.what;
    }
}

TEST_F(CorvaImplSetup, RefusedRegistrationIsLoggedAndLeavesNoTasks)
{
    FakeEngine engine;
    // With no tasks and registration refused, the error lands in the log and the table stays
    // empty.
    engine.tasks.clear();
    engine.registrationSucceeds = false;
    auto model = InitializedModel(engine.Engine());

    EXPECT_TRUE(engine.registrationAsked);
    EXPECT_TRUE(LogHas("ERROR: Unable to register backend."));
    EXPECT_FALSE(model->HasConnectedDevices());
    EXPECT_TRUE(model->taskInfoDetails().TaskInfo_.empty());
}

TEST_F(CorvaImplSetup, StressModeKeepsTheSelectionOnlyWhenOn)
{
    // Runs once without stress and once with it. SaveEnabledTasks records video, the only outdated
    // task; the selection is then inverted and EnableAllTasks applied.
    for (const bool stress : {false, true}) {
        SCOPED_TRACE(stress);
        FakeEngine engine;
        engine.tasks = {{"video", "Video", FakeEngine::Versions("1.0", "2.0")},
                        {"eeprom", "EEPROM", FakeEngine::Versions("2.0", "2.0")}};
        // Built directly rather than through InitializedModel so the stress flag can be passed as
        // the third argument.
        CorvaImpl model(logPath, "3.1.4", stress, engine.Engine());
        Console console;
        model.InitializeController();
        model.InitializeTasks();
        console.Text();

        model.SaveEnabledTasks();
        model.controller()->SetTaskEnabled("video", false);
        model.controller()->SetTaskEnabled("eeprom", true);
        model.EnableAllTasks();

        // With stress on, the saved selection comes back: video enabled, eeprom not. With stress
        // off the saved list is empty and the inverted selection stays.
        EXPECT_EQ(model.GetEnabledTasks(), stress ? std::vector<std::string>{"video"} : std::vector<std::string>{});
        EXPECT_EQ(model.IsTaskEnabled("video"), stress);
        EXPECT_EQ(model.controller()->IsTaskEnabled("video"), stress);
        EXPECT_EQ(model.controller()->IsTaskEnabled("eeprom"), !stress);
    }
}

TEST_F(CorvaImplSetup, AnUnexpectedRelationIsAPreconditionError)
{
    FakeEngine engine;
    engine.tasks = {{"video", "Video", FakeEngine::Versions("1.0", "2.0")}};
    // A relation value the model has no case for, so building the table throws
    // std::invalid_argument with this message.
    engine.relation = static_cast<corvane::fwupdate::VersionRelation>(7);
    auto model = InitializedModel(engine.Engine());

    try {
        model->GetTaskInfos();
        // Reached only if GetTaskInfos returns normally.
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Unknown enum value");
    }
}

TEST(LocalizedString, FallsBackToEnglishThenToTheKey)
{
    corvane::test::EnsureApplication();
    // For German the English text comes back, and an unknown key returns the key itself in either
    // language.
    LoadTranslations(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(LocalizedString("IDS_VERSION_SAME").toStdString(), "Up to date");
    EXPECT_EQ(LocalizedString("IDS_NO_SUCH_KEY").toStdString(), "IDS_NO_SUCH_KEY");
    LoadTranslations(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(LocalizedString("IDS_HOST_BATTERY_LEVEL").toStdString(),
              "コンピューターのバッテリー残量が不足しています。電源に接続して、もう一度お試しください。");
    EXPECT_EQ(LocalizedString("IDS_NO_SUCH_KEY").toStdString(), "IDS_NO_SUCH_KEY");
    LoadTranslations();
}

} // namespace
