#pragma once

#include "emulation/EmulatedUsbHost.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace corvane::emulation {

// The profile shipped with the program that the emulation uses by default.
inline constexpr const char* kDefaultProfile = "camera-outdated";

// A path (anything with a "/" or ending in ".json") as it stands; otherwise
// the name of a profile in the bundle's Resources/profiles.
std::optional<std::filesystem::path> ResolveProfile(const std::string& nameOrPath);

// The emulated host described by CORVA_EMULATED_CAMERA and
// CORVA_EMULATED_STATE; installs a scaled clock when CORVA_TIME_SCALE is a
// number from 0.001 to 1000000 (anything else is reported and ignored). A
// profile that cannot be used (missing, not a regular file, not a profile)
// is reported on standard error and leaves the host without cameras.
std::shared_ptr<EmulatedUsbHost> CreateHostFromEnvironment();

} // namespace corvane::emulation
