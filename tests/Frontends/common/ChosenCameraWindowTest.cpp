// The window opened on one camera of several (--camera, as the prompt opens
// it on the camera plugged in): that camera is shown and updated, the other
// is left alone.
#include "Frontends/common/WindowFixture.h"

#include "Frontends/common/WindowText.h"

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

class ChosenCamera : public WindowTest, public testing::WithParamInterface<Language> {
protected:
    ChosenCamera() { UseLanguage(GetParam()); }

    const TestBundle bundle{Resources{}};
};

// usb-1-3, the second camera of two-cameras.
constexpr std::uint32_t kSecondCamera = 0x01300000;

TEST_P(ChosenCamera, TheSecondOfTwoIsUpdatedAndTheFirstLeftAlone)
{
    onlyPlace = kSecondCamera;
    Open("two-cameras");
    auto& ui = Ui();
    EXPECT_EQ(Shown(ui.deviceNameField), "Corva Camera");
    EXPECT_FALSE(ui.cameraPicker->isVisible()) << "the other camera is not there to choose";
    EXPECT_TRUE(ui.nowButton->isEnabled());
    Screenshot(std::string("chosen-camera-1-start"));

    StartUpdate();
    FinishUpdate();
    EXPECT_EQ(Controller().currentView(), frontend::CorvaWindowController::UpdateCompleted);
    EXPECT_EQ(Controller().exitCode(), 0);
    EXPECT_GT(cameras->Pieces(1).size(), 0u);
    EXPECT_EQ(cameras->Pieces(0).size(), 0u) << "the first camera was not written";
    EXPECT_EQ(cameras->ClassRequests(0).size(), 0u) << "nor asked anything";
    EXPECT_EQ(cameras->Camera(1).State().firmware.ToString(), "2.6.5012");
    EXPECT_EQ(cameras->Camera(0).State().firmware.ToString(), "2.5.4660");
}

INSTANTIATE_TEST_SUITE_P(Languages, ChosenCamera, testing::Values(Language::English, Language::Japanese),
                         [](const testing::TestParamInfo<Language>& info) {
                             return info.param == Language::English ? "English" : "Japanese";
                         });

} // namespace
} // namespace corvane::test
