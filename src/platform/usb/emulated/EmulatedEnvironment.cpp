/*
 * Builds an emulated USB host from environment variables. It installs an optional scaled clock,
 * loads cameras from the named profile, and attaches a state file when one is named. A bad time
 * scale, an unknown profile or an unusable profile is reported and yields a host without cameras
 * rather than an exception.
 */
#include "platform/usb/emulated/EmulatedEnvironment.h"

#include "platform/bundle/Bundle.h"
#include "platform/clock/Clock.h"
#include "platform/log/Diagnostics.h"

#include <cstdlib>
#include <stdexcept>

namespace corvane::platform::usb::emulated {

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one are treated alike.
    return value ? value : "";
}

void InstallTimeScale()
{
    const std::string text = Variable("CORVA_TIME_SCALE");
    if (text.empty())
        return;
    std::size_t used = 0;
    double factor = 0.0;
    try {
        factor = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The whole text must parse and be above zero. "2x" stops after 1 of 2 characters, and "0",
    // negatives and NaN fail the comparison.
    if (used != text.size() || !(factor > 0.0)) {
        ReportDiagnostic(DiagnosticLevel::Warning,
                         "Ignoring CORVA_TIME_SCALE \"" + text + "\": not a positive number.");
        return;
    }
    SetClock(std::make_shared<ScaledClock>(factor));
}

} // namespace

std::optional<std::filesystem::path> ResolveProfile(const std::string& nameOrPath)
{
    const std::filesystem::path path(nameOrPath);
    // "camera-outdated" resolves to profiles/camera-outdated.json in the bundle, while "cams/a" or
    // "a.json" is used as given.
    if (nameOrPath.find('/') != std::string::npos || path.extension() == ".json")
        return path;
    return Bundle::Main().PathForResource("profiles/" + nameOrPath, "json");
}

std::shared_ptr<EmulatedUsbHost> CreateHostFromEnvironment()
{
    InstallTimeScale();
    std::string profile = Variable("CORVA_EMULATED_CAMERA");
    if (profile.empty())
        profile = kDefaultProfile;

    std::vector<std::shared_ptr<VirtualCamera>> cameras;
    const auto path = ResolveProfile(profile);
    if (!path) {
        ReportDiagnostic(DiagnosticLevel::Error, "Emulated camera: no profile named \"" + profile + "\".");
    } else {
        try {
            for (auto& camera : LoadProfile(*path)) {
                cameras.push_back(std::make_shared<VirtualCamera>(std::move(camera)));
                cameras.back()->KeepRequests(false);
            }
        } catch (const std::runtime_error& error) {
            ReportDiagnostic(DiagnosticLevel::Error,
                             "Emulated camera: profile " + path->string() + ": " + error.what());
        }
    }

    std::optional<CameraStateFile> state;
    // Without CORVA_EMULATED_STATE, no camera state persists between runs.
    if (const std::string file = Variable("CORVA_EMULATED_STATE"); !file.empty())
        state.emplace(file);
    return std::make_shared<EmulatedUsbHost>(std::move(cameras), std::move(state));
}

} // namespace corvane::platform::usb::emulated
