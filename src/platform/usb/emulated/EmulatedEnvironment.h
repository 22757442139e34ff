#pragma once

#include "platform/usb/emulated/EmulatedUsbHost.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace corvane::platform::usb::emulated {

// The profile shipped with the program that the emulation uses by default.
inline constexpr const char* kDefaultProfile = "camera-outdated";

// A path (anything with a "/" or ending in ".json") as it stands; otherwise
// the name of a profile in the bundle's Resources/profiles.
std::optional<std::filesystem::path> ResolveProfile(const std::string& nameOrPath);

// The emulated host described by CORVA_EMULATED_CAMERA and
// CORVA_EMULATED_STATE; installs a scaled clock when CORVA_TIME_SCALE is set.
// A profile that cannot be used is reported on standard error and leaves the
// host without cameras.
std::shared_ptr<EmulatedUsbHost> CreateHostFromEnvironment();

} // namespace corvane::platform::usb::emulated
