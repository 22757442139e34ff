#pragma once

#include "Frontends/common/JsonReport.h"
#include "Frontends/common/RunOutcome.h"
#include "Frontends/common/cliwrapper.h"
#include "platform/files/ReservedOutput.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::fwupdate::clifrontend {

// A console run with --json: from construction on, standard output is kept
// for the document and the console goes to standard error; the document is
// written when the run ends.
class JsonRun {
public:
    // `outputOpen`: whether the process has a standard output to write the
    // document on.
    JsonRun(std::string version, std::string build, bool listingOnly, bool force, bool outputOpen);

    // Adds the cameras attached now to those of the run. Called before the
    // tasks are listed and again before an update reboots the camera, so that
    // a camera that goes meanwhile is still named.
    void SurveyCameras();
    // Writes the document for the run's outcome and returns the exit
    // status: the outcome's, or 1 when the document could not be written.
    int End(const cliwrapper& wrapper, const RunOutcome& outcome);
    // The same for a run that ended before any updater was made.
    int End(const RunOutcome& outcome);
    // The same for a run on every camera: the cameras, each camera's run in
    // their order and the outcome that sums them up.
    int EndAllCameras(std::vector<CameraFound> cameras, std::vector<CameraRunReport> runs, const RunOutcome& outcome,
                      const std::optional<std::string>& logFilePath);

private:
    int Write(const RunOutcome& outcome, const std::optional<std::string>& logFilePath);

    platform::ReservedOutput output_;
    bool outputOpen_;
    JsonReport report_;
};

// The text of an error code from the English translations, when the code
// has one.
std::optional<std::string> EnglishErrorDescription(int code);

// The outcome's text in English: the console run's own, or the error code's.
std::optional<std::string> DescribeOutcome(const RunOutcome& outcome);

// `found` added to `cameras`: a camera at a place already listed only fills
// in the names that were missing.
void MergeCameras(std::vector<CameraFound>& cameras, const std::vector<CameraFound>& found);

} // namespace corvane::fwupdate::clifrontend
