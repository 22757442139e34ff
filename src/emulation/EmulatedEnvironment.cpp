/*
 * Builds the emulated USB host from environment variables: it may install a scaled clock, then
 * resolves and loads a camera profile and attaches an optional state file. Problems with a
 * variable or a profile are reported as diagnostics instead of thrown, so the caller always gets a
 * host. A profile that fails leaves that host without cameras and records the reason as its setup
 * failure. The time scale is installed first, before any camera is created.
 */
#include "emulation/EmulatedEnvironment.h"

#include "platform/bundle/Bundle.h"
#include "platform/clock/Clock.h"
#include "platform/log/Diagnostics.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace corvane::emulation {

namespace {

// An unset variable and an empty one both give "", so callers treat them the same.
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void InstallTimeScale()
{
    const std::string text = Variable("CORVA_TIME_SCALE");
    if (text.empty())
        return;
    // Beyond these the scaled clock's arithmetic loses the waits of an update
    // (overflow, or nothing left of a millisecond).
    constexpr double kLowest = 0.001;
    constexpr double kHighest = 1'000'000;
    double factor = 0.0;
    // from_chars must consume the whole text, so "2x" stops at 'x' and is rejected. The negated
    // range test also rejects NaN, which fails both comparisons.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
    if (error != std::errc() || end != text.data() + text.size() || !(factor >= kLowest && factor <= kHighest)) {
        platform::ReportDiagnostic(platform::DiagnosticLevel::Warning,
                                   "Ignoring CORVA_TIME_SCALE \"" + text +
                                       "\": not a number from 0.001 to 1000000; the emulation "
                                       "runs in real time.");
        return;
    }
    platform::SetClock(std::make_shared<platform::ScaledClock>(factor));
}

} // namespace

std::optional<std::filesystem::path> ResolveProfile(const std::string& nameOrPath)
{
    const std::filesystem::path path(nameOrPath);
    // "camera-outdated" has neither a slash nor the extension, so it is looked up as
    // Resources/profiles/camera-outdated.json. "./mine" or "mine.json" is used as given.
    if (nameOrPath.find('/') != std::string::npos || path.extension() == ".json")
        return path;
    // A path returned above is not checked for existence; only a bundle name can fail to resolve
    // here.
    return platform::Bundle::Main().PathForResource("profiles/" + nameOrPath, "json");
}

std::shared_ptr<EmulatedUsbHost> CreateHostFromEnvironment()
{
    InstallTimeScale();
    std::string profile = Variable("CORVA_EMULATED_CAMERA");
    if (profile.empty())
        profile = kDefaultProfile;

    std::vector<std::shared_ptr<VirtualCamera>> cameras;
    std::optional<std::string> failure;
    const auto path = ResolveProfile(profile);
    if (!path) {
        failure = "Emulated camera: no profile named \"" + profile + "\".";
    } else {
        try {
            // LoadProfile returns every camera at once, so if it throws, none has been added and
            // the host starts empty.
            for (auto& camera : LoadProfile(*path)) {
                cameras.push_back(std::make_shared<VirtualCamera>(std::move(camera)));
                // Requests are not recorded, so the cameras' request logs stay empty for the whole
                // run.
                cameras.back()->KeepRequests(false);
            }
        } catch (const std::runtime_error& error) {
            failure = "Emulated camera: profile " + path->string() + ": " + error.what();
        }
    }
    if (failure)
        platform::ReportDiagnostic(platform::DiagnosticLevel::Error, *failure);

    // The state file is attached even when the profile failed, so the host still takes its lock.
    std::optional<CameraStateFile> state;
    if (const std::string file = Variable("CORVA_EMULATED_STATE"); !file.empty())
        state.emplace(file);
    auto host = std::make_shared<EmulatedUsbHost>(std::move(cameras), std::move(state));
    if (failure)
        host->SetSetupFailure(*failure);
    return host;
}

} // namespace corvane::emulation
