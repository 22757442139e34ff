/*
 * Finds the camera --camera names, by either form of its place or by serial number, and writes the
 * problem text when none or several match. ChooseNamedCamera first surveys without opening cameras
 * and reads names only when no place matches, since reading takes the cameras' locks.
 */
#include "Frontends/common/CameraChoice.h"

#include <algorithm>

namespace corvane::fwupdate::clifrontend {

bool NamesPlace(const CameraFound& camera, const std::string& wanted)
{
    return wanted == CameraPlaceText(camera) || wanted == UsbLocationText(camera.locationId);
}

CameraChoice ChooseCamera(const std::vector<CameraFound>& cameras, const std::string& wanted)
{
    std::vector<CameraFound> named;
    for (const CameraFound& camera : cameras) {
        // A camera with no serial number never matches, as nullopt equals no string.
        if (NamesPlace(camera, wanted) || camera.serialNumber == wanted)
            named.push_back(camera);
    }
    if (named.size() == 1)
        return {named.front(), {}};
    if (named.empty())
        return {std::nullopt, "No camera " + wanted + " is attached; the cameras are: " + CamerasText(cameras) + "."};
    return {std::nullopt, wanted + " names more than one camera: " + CamerasText(named) +
                              ". Choose one by its place (usb-<bus>-<ports>)."};
}

CameraChoice ChooseNamedCamera(const std::string& wanted)
{
    std::vector<CameraFound> cameras = SurveyCameras(false);
    // "usb-1-4.2" matches here without opening any camera; a serial number matches no place, so
    // the survey is redone reading names.
    if (std::none_of(cameras.begin(), cameras.end(),
                     [&wanted](const CameraFound& camera) { return NamesPlace(camera, wanted); }))
        cameras = SurveyCameras();
    return ChooseCamera(cameras, wanted);
}

std::string CamerasText(const std::vector<CameraFound>& cameras)
{
    std::string text;
    for (const CameraFound& camera : cameras) {
        text += (text.empty() ? "" : ", ") + CameraPlaceText(camera);
        if (camera.serialNumber)
            text += " (serial number " + *camera.serialNumber + ")";
    }
    // An empty list, or one with no cameras, gives "none".
    return text.empty() ? "none" : text;
}

} // namespace corvane::fwupdate::clifrontend
