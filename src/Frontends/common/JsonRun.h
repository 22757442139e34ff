#pragma once

#include "Frontends/common/JsonReport.h"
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
    JsonRun(std::string version, std::string build, bool listingOnly, bool force);

    // The cameras attached now. Called once the tasks are listed, before an
    // update reboots the camera; a run that ends earlier surveys at its end.
    void SurveyCameras();
    // Writes the document for the run's end with the status, and returns
    // the status.
    int End(const cliwrapper& wrapper, int status);

private:
    platform::ReservedOutput output_;
    JsonReport report_;
    std::optional<std::vector<CameraFound>> cameras_;
};

// The text of an error code from the English translations, when the code
// has one.
std::optional<std::string> EnglishErrorDescription(int code);

} // namespace corvane::fwupdate::clifrontend
