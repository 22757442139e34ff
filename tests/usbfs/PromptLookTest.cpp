// The prompt on plug-in looks at the camera through its video node alone:
// the driver stays bound, so a video application keeps the camera.
#include "app/UsbBackend.h"
#include "prompt/Prompt.h"
#include "usbfs/UsbfsFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::test {
namespace {

using prompt::PromptOutcome;

class PromptLook : public UsbfsTest {
protected:
    std::vector<PromptOutcome> Run(const std::optional<std::string>& place = std::nullopt)
    {
        prompt::PromptServices services;
        services.switchFile = runtime / "prompt.conf";
        services.choicesFile = runtime / "choices.json";
        services.checkSession = [] { return platform::SeatSessionCheck{true, "session c2"}; };
        services.now = [] { return prompt::WallTime{}; };
        services.usbHost = app::CreateVideoDriverUsbHost;
        services.openWindow = [this](const std::string&) {
            ++windowsOpened;
            return std::optional<int>(22);
        };
        services.remindAt = [](prompt::WallTime) {};
        services.journal = [this](const std::string& line) { journal.push_back(line); };
        return prompt::RunPrompt(services, place);
    }

    int windowsOpened = 0;
    std::vector<std::string> journal;
};

TEST_F(PromptLook, ReadsTheVersionsThroughTheVideoNodeWithTheDriverBound)
{
    environment.Unset("CORVA_USB_BACKEND");
    auto& camera = Add();

    // At the place the kernel names the camera, as its plug-in hands it over.
    EXPECT_EQ(Run("usb-1-1"), std::vector<PromptOutcome>{PromptOutcome::WindowClosed});
    EXPECT_EQ(windowsOpened, 1);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(),
              "Offering the update of CV0000000001 at usb-1-1 (video 2.5.4660 -> 2.6.5012, eeprom 1.5 -> 1.6).");
    EXPECT_EQ(camera.DriverDetaches(), 0);
    EXPECT_EQ(camera.Driver(0), "uvcvideo");
    EXPECT_EQ(camera.Driver(1), "uvcvideo");
}

// Also when libusb is asked for: only the video driver's path is taken.
TEST_F(PromptLook, LeavesACameraWithoutAVideoNodeAlone)
{
    environment.Set("CORVA_USB_BACKEND", "libusb");
    emulation::CameraProfile profile;
    profile.eeprom = emulation::MakeEeprom(0xFFFF, 1, 5, 0);
    auto& camera = Add(profile);

    EXPECT_EQ(Run(), std::vector<PromptOutcome>{PromptOutcome::NoCamera});
    EXPECT_EQ(windowsOpened, 0);
    EXPECT_EQ(camera.DriverDetaches(), 0);
    EXPECT_NE(camera.Driver(0), "usbfs");
}

} // namespace
} // namespace corvane::test
