#pragma once

#include "platform/files/StandardStreams.h"

#include <optional>
#include <string>

namespace corvane::fwupdate::clifrontend {

struct ConsoleRunOptions {
    std::string version;
    std::string build;
    // --versioninfo: list only.
    bool listingOnly = false;
    bool force = false;
    bool json = false;
    // --camera: the place or serial number of the one camera to use.
    std::optional<std::string> camera;
    // --all-cameras: every camera attached, side by side.
    bool allCameras = false;
    platform::StandardStreams streams;
};

// The command-line face: lists the tasks and, unless only listing, updates
// the camera; says how it went on the console and, with --json, in the
// document. Returns the exit status (see DecideOutcome).
int RunConsole(const ConsoleRunOptions& options);

} // namespace corvane::fwupdate::clifrontend
