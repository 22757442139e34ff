#pragma once

#include "Frontends/common/CameraSurvey.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::fwupdate::clifrontend {

// The camera that --camera names, or why there is none.
struct CameraChoice {
    std::optional<CameraFound> camera;
    // When there is none: what went wrong and which cameras there are.
    std::string problem;
};

// Whether `wanted` names a camera by its place: "usb-1-4.2", or "1-4.2" as
// the --json document writes it.
bool NamesPlace(const CameraFound& camera, const std::string& wanted);

// The one camera of `cameras` at the place `wanted` or with that serial
// number.
CameraChoice ChooseCamera(const std::vector<CameraFound>& cameras, const std::string& wanted);

// The camera `wanted` names among those attached now. A place needs nothing
// from the cameras; a serial number is read from each, which takes their
// locks for the rest of the run.
CameraChoice ChooseNamedCamera(const std::string& wanted);

// "usb-1-2 (serial number CV0000000001), usb-1-3 (...)", or "none".
std::string CamerasText(const std::vector<CameraFound>& cameras);

} // namespace corvane::fwupdate::clifrontend
