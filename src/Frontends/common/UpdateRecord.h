#pragma once

#include "Frontends/common/CameraSurvey.h"
#include "Frontends/common/RunOutcome.h"
#include "Frontends/common/cliwrapper.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::fwupdate::clifrontend {

// An update as administrators ask about it afterwards.
struct UpdateFacts {
    // "console" or "window".
    std::string startedFrom;
    std::string programVersion;
    std::optional<CameraFound> camera;
    std::vector<TaskListing> tasks;
    RunOutcome outcome;
};

// One entry in the system journal with the facts as fields (CORVA_OUTCOME,
// CORVA_CAMERA_SERIAL, ...) and one record in the machine's history. A
// history that cannot be written is said in the system log; the update's
// outcome stays as it is.
void RecordUpdate(const UpdateFacts& facts);

} // namespace corvane::fwupdate::clifrontend
