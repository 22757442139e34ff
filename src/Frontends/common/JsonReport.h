#pragma once

#include "Frontends/common/CameraSurvey.h"
#include "Frontends/common/RunOutcome.h"
#include "Frontends/common/cliwrapper.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::fwupdate::clifrontend {

// Bumped when a field changes meaning or goes away; new fields keep it.
inline constexpr int kJsonReportFormat = 1;
// A run on every camera: each camera carries its own tasks, passes and
// outcome, the top-level tasks and passes are empty and the top-level
// outcome sums the cameras' up.
inline constexpr int kJsonReportFormatAllCameras = 2;

// One camera's part of a run on every camera.
struct CameraRunReport {
    std::vector<TaskListing> tasks;
    std::vector<UpdatePass> passes;
    bool verified = false;
    RunOutcome outcome;
    std::optional<std::string> errorDescription;
};

// What a console run tells a fleet tool with --json, as
// Resources/corva-fwupdate-report.schema.json describes it.
struct JsonReport {
    std::string version;
    std::string build;
    // --versioninfo (also when given with --silentupdate), or the update.
    bool listingOnly = false;
    bool force = false;
    std::vector<CameraFound> cameras;
    // --all-cameras: one for each of the cameras, in their order.
    std::optional<std::vector<CameraRunReport>> cameraRuns;
    std::vector<TaskListing> tasks;
    // The update's passes: the tasks each ran, the versions after each.
    std::vector<UpdatePass> passes;
    // The update ran and the camera, back from its restart, reported the
    // version of every image written.
    bool verified = false;
    RunOutcome outcome;
    // The outcome's text in English, when it has one.
    std::optional<std::string> errorDescription;
    // Absolute.
    std::optional<std::string> logFile;
};

// The document: one pretty-printed JSON object and a line break.
std::string JsonReportText(const JsonReport& report);

} // namespace corvane::fwupdate::clifrontend
