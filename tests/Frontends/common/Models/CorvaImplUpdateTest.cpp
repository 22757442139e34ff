// Starting an update from the window's model, the task listing it logs, the
// information panel's text and the error descriptions.
#include "Frontends/common/Models/FakeEngine.h"
#include "Frontends/common/Models/ModelFixture.h"
#include "fwupdate/ErrorCodes.h"
#include "support/PowerSupplies.h"
#include "support/RecordingLog.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <thread>

namespace {

using corvane::frontend::GetErrorCodeDescription;
using corvane::frontend::LoadTranslations;
using corvane::frontend::LocalizedString;
using corvane::fwupdate::VersionRelation;
using corvane::test::EmulatedCameras;
using corvane::test::FakeEngine;
using corvane::test::LogEntry;
using corvane::test::ModelFixture;
using corvane::util::LogLevel;
namespace fs = std::filesystem;

// Builds an expected log entry at Info level, so the expected lists below stay short.
LogEntry Info(std::string text)
{
    return {LogLevel::Info, std::move(text)};
}

class CorvaImplUpdate : public ModelFixture {
protected:
    // A host on a low battery that is not charging.
    void LowBattery() { env.Set("CORVA_POWER_SUPPLY_DIR", corvane::test::WriteLowBatteryPowerSupplies(dir).string()); }

    // Yields in a loop and returns only when IsIdle reports true; there is no time limit.
    static void WaitUntilIdle(corvane::fwupdate::IUpdateController& controller)
    {
        while (!controller.IsIdle())
            std::this_thread::yield();
    }
};

TEST_F(CorvaImplUpdate, StartsTheUpdateOfAnOutdatedCamera)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    auto model = InitializedModel();

    // PerformUpdate only starts the update. The outcome is read after the controller goes idle.
    ASSERT_TRUE(model->PerformUpdate());
    WaitUntilIdle(*model->controller());
    bool success = false;
    // Returns whether a result is available and writes the outcome into success.
    ASSERT_TRUE(model->controller()->GetUpdateResult(success));
    EXPECT_TRUE(success);
    EXPECT_EQ(cameras.Camera().RunningFirmware().ToString(), "2.6.5012");
    EXPECT_TRUE(LogHas("[PerformUpdate] - Starting update of the selected components ..."));
    // A successful update sends nothing to the delegate; only failures are reported to it.
    EXPECT_TRUE(delegate.Events().empty());
}

TEST_F(CorvaImplUpdate, RefusedWithoutEnabledTasks)
{
    // The camera already runs the target versions, so no task is enabled and the start is refused.
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-current"));
    auto model = InitializedModel();

    EXPECT_FALSE(model->PerformUpdate());
    EXPECT_EQ(model->controller()->GetErrorCode(), corvane::fwupdate::kErrorNoEnabledUpdates);
    const std::string text = LocalizedString("IDS_ERROR_NO_ENABLED_UPDATES").toStdString();
    // The refusal reaches the delegate as the localized text for the error code, not as the code
    // itself.
    EXPECT_THAT(delegate.Events(), testing::ElementsAre("onUpdateFailedWithError(" + text + ")"));
    EXPECT_TRUE(LogHas("[PerformUpdate] - Unable to start update"));
}

TEST_F(CorvaImplUpdate, RefusedOnALowHostBattery)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    // The low-battery power-supply tree is set up before the model is created and initialized.
    LowBattery();
    auto model = InitializedModel();

    EXPECT_FALSE(model->PerformUpdate());
    EXPECT_EQ(model->controller()->GetErrorCode(), corvane::fwupdate::kErrorHostBatteryLevel);
    // The expected text ends with two newlines, exactly as the delegate receives it.
    EXPECT_THAT(delegate.Events(),
                testing::ElementsAre("onUpdateFailedWithError(The computer's battery is too low. Connect it to mains "
                                     "power and try again.\n\n)"));
    EXPECT_TRUE(LogHas("[PerformUpdate] - One of the task reports update cannot proceed."));
}

TEST_F(CorvaImplUpdate, ARefusalWithoutAnErrorCodeSendsAnEmptyText)
{
    FakeEngine engine;
    engine.tasks = {{"video", "Video", FakeEngine::Versions("1.0", "2.0")}};
    // The task refuses to proceed but sets no error code, so the controller keeps kNoError.
    engine.tasks[0].script.canPerform = false;
    auto model = InitializedModel(engine.Engine());

    EXPECT_FALSE(model->PerformUpdate());
    EXPECT_EQ(model->controller()->GetErrorCode(), corvane::fwupdate::kNoError);
    // With no error code there is no description, so the delegate gets an empty argument.
    EXPECT_THAT(delegate.Events(), testing::ElementsAre("onUpdateFailedWithError()"));
}

TEST_F(CorvaImplUpdate, ListsTheTasksInTheLog)
{
    FakeEngine engine;
    engine.tasks = {{"video", "Video", FakeEngine::Versions("1.0", "2.0")},
                    {"eeprom", "EEPROM", FakeEngine::NoDevice()},
                    {"amiracast", "Miracast", FakeEngine::Versions("9.0", "1.0")}};
    engine.tasks[2].script.image.name = "AMIRACAST";
    engine.tasks[2].script.device.extraText1 = "1.0";
    engine.tasks[2].script.image.extraText1 = "1.1";
    auto model = InitializedModel(engine.Engine());
    // Drops what initialization logged, so only the listing's entries are compared.
    engine.log->Clear();

    model->ListEnabledTasks();
    // EEPROM has no device, so it shows "(none)" and has no version-verdict line. Each task block
    // is indented under the "Tasks:" header.
    EXPECT_THAT(engine.log->Entries(),
                testing::ElementsAre(
                    Info("Tasks:\n"), Info("  Video"), Info("    Enabled: yes"), Info("    Device: Camera, 1.0"),
                    Info("    Image: IMAGE, 2.0"), Info("    => Target version newer than current"), Info("  EEPROM"),
                    Info("    Enabled: no"), Info("    Device: (none)"), Info("    Image: IMAGE, 2.0"),
                    Info("  Miracast"), Info("    Enabled: no"), Info("    Device: Camera, 9.0"),
                    Info("    Image: MIRACAST, 1.0"), Info("    => Target version newer than current")));
}

TEST_F(CorvaImplUpdate, InformationTextOfAnOutdatedCamera)
{
    EmulatedCameras cameras(EmulatedCameras::Shipped("camera-outdated"));
    auto model = InitializedModel();

    // The text opens with a newline and the log path. Each task block then follows after two
    // newlines: 2.5.4660 to 2.6.5012 for the video and 1.5 to 1.6 for the EEPROM.
    EXPECT_EQ(model->getVersionInfo(), "\n"
                                       "Log path: " +
                                           logPath +
                                           "\n"
                                           "\n\n"
                                           "VIDEO\n"
                                           "    Device: Corva Camera    Current Version: 2.5.4660\n"
                                           "    Image: VIDEO    Target Version: 2.6.5012\n"
                                           "    => Target version newer than current\n"
                                           "    => Device will be updated\n"
                                           "\n\n"
                                           "EEPROM\n"
                                           "    Device: Corva Camera    Current Version: 1.5\n"
                                           "    Image: EEPROM    Target Version: 1.6\n"
                                           "    => Target version newer than current\n"
                                           "    => Device will be updated\n");
}

TEST_F(CorvaImplUpdate, InformationTextWithoutDeviceAndWithoutTasks)
{
    FakeEngine engine;
    engine.tasks = {{"audio", "Audio", FakeEngine::NoDevice()}};
    engine.tasks[0].script.image.name = "WAUDIO";
    auto model = InitializedModel(engine.Engine());
    // A task without a device prints "Device not found" in place of the device line and has no
    // verdict lines.
    EXPECT_EQ(model->getVersionInfo(), "\nLog path: " + logPath +
                                           "\n\n\nAUDIO\n    Device not found\n"
                                           "    Image: AUDIO    Target Version: 2.0\n");

    FakeEngine empty;
    empty.tasks.clear();
    auto none = InitializedModel(empty.Engine());
    // With no tasks, only the log-path header is left.
    EXPECT_EQ(none->getVersionInfo(), "\nLog path: " + logPath + "\n");
}

TEST_F(CorvaImplUpdate, ErrorCodeDescriptions)
{
    struct Case {
        int code;
        bool described;
    };
    // Pairs expected to be described sit next to ones that are not, such as 99 and 100, 131 and
    // 132, and 229 and 230.
    for (const Case c : {Case{100, true}, Case{118, true}, Case{131, true}, Case{212, true}, Case{223, true},
                         Case{228, true}, Case{99, false}, Case{132, false}, Case{221, false}, Case{226, false},
                         Case{229, true}, Case{230, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.code);
        // The "before" value shows that an undescribed code leaves the output untouched.
        std::string description = "before";
        EXPECT_EQ(GetErrorCodeDescription(c.code, description), c.described);
        if (c.described)
            EXPECT_THAT(description, testing::Not(testing::AnyOf("before", testing::StartsWith("IDS_"))));
        else
            EXPECT_EQ(description, "before");
    }

    std::string sent, received;
    // Codes 116 and 118 share one description.
    ASSERT_TRUE(GetErrorCodeDescription(116, sent));
    ASSERT_TRUE(GetErrorCodeDescription(118, received));
    EXPECT_EQ(sent, received);

    // After the Japanese translations load, the same lookup returns the Japanese text for 131. The
    // fixture's destructor restores the default translations.
    LoadTranslations(QLocale(QLocale::Japanese, QLocale::Japan));
    std::string japanese;
    ASSERT_TRUE(GetErrorCodeDescription(131, japanese));
    EXPECT_EQ(japanese,
              "複数のカメラが接続されています。アップデートするカメラだけを接続して、もう一度お試しください。");
}

} // namespace
