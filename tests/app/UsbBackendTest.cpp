// The program's choice of a way to reach cameras, from CORVA_USB_BACKEND.
#include "app/UsbBackend.h"
#include "emulation/EmulatedUsbHost.h"
#include "platform/log/Diagnostics.h"
#include "platform/usb/libusb/LibusbHost.h"
#include "platform/usb/uvcvideo/UvcVideoHost.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace corvane;

// One parameter set: a test label, the CORVA_USB_BACKEND value (or nullopt to unset it), the host
// type expected, and whether a warning is expected.
struct BackendCase {
    std::string label;
    std::optional<std::string> variable;
    const std::type_info& host;
    bool warned;

    // gtest prints a parameter through PrintTo, so failure messages show the label instead of raw
    // bytes.
    friend void PrintTo(const BackendCase& c, std::ostream* out) { *out << c.label; }
};

class UsbBackend : public testing::TestWithParam<BackendCase> {};

TEST_P(UsbBackend, TheVariableNamesTheHost)
{
    const BackendCase& c = GetParam();
    test::ScopedEnv env;
    if (c.variable)
        env.Set("CORVA_USB_BACKEND", *c.variable);
    else
        env.Unset("CORVA_USB_BACKEND");
    // Names the emulated camera profile and clears the other emulation variables, so that only
    // CORVA_USB_BACKEND differs between cases.
    env.Set("CORVA_EMULATED_CAMERA", "camera-outdated");
    env.Unset("CORVA_EMULATED_STATE");
    env.Unset("CORVA_TIME_SCALE");
    std::vector<std::string> warnings;
    const platform::DiagnosticSinkScope sink([&](platform::DiagnosticLevel level, const std::string& text) {
        if (level == platform::DiagnosticLevel::Warning)
            warnings.push_back(text);
    });

    const auto host = app::CreateUsbHost();

    ASSERT_NE(host, nullptr);
    // typeid of the dereferenced pointer gives the dynamic type of the host, which must be the one
    // the case names.
    EXPECT_EQ(typeid(*host), c.host);
    if (c.warned)
        EXPECT_EQ(warnings, std::vector<std::string>{"Unknown CORVA_USB_BACKEND \"" + c.variable.value_or("") +
                                                     "\"; using the video driver, and libusb where it cannot."});
    else
        EXPECT_TRUE(warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Variables, UsbBackend,
    testing::Values(BackendCase{"Unset", std::nullopt, typeid(platform::usb::uvcvideo::UvcVideoHost), false},
                    BackendCase{"Empty", "", typeid(platform::usb::uvcvideo::UvcVideoHost), false},
                    BackendCase{"Emulated", "emulated", typeid(emulation::EmulatedUsbHost), false},
                    BackendCase{"Libusb", "libusb", typeid(platform::usb::libusb::LibusbHost), false},
                    BackendCase{"VideoDriver", "uvcvideo", typeid(platform::usb::uvcvideo::UvcVideoHost), false},
                    BackendCase{"Unknown", "Emulated", typeid(platform::usb::uvcvideo::UvcVideoHost), true}),
    [](const testing::TestParamInfo<BackendCase>& info) { return info.param.label; });

TEST(EmulatedBackend, CamerasComeFromTheProfileNamed)
{
    test::ScopedEnv env;
    env.Set("CORVA_USB_BACKEND", "emulated");
    env.Set("CORVA_EMULATED_CAMERA", "two-cameras");
    env.Unset("CORVA_EMULATED_STATE");
    env.Unset("CORVA_TIME_SCALE");

    // dynamic_pointer_cast yields null unless the host created is an EmulatedUsbHost, which the
    // assertion catches.
    const auto host = std::dynamic_pointer_cast<emulation::EmulatedUsbHost>(app::CreateUsbHost());

    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Cameras().size(), 2u);
}

} // namespace
