#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::prompt {

// The camera as the prompt saw it through the process's USB host.
struct CameraLook {
    // Another updater holds it; its versions were not read.
    bool heldElsewhere = false;
    // Its serial number, or its USB place when it names none (recovery mode).
    std::string camera;
    // Where it is plugged in, as the window's --camera takes it: "usb-1-4.2".
    std::string place;
    // Some part has an image newer than the camera's.
    bool updateAvailable = false;
    // The images the program carries, "video 2.6.5012, eeprom 1.6".
    std::string images;
    // Camera and image per part, "video 2.5.4660 -> 2.6.5012, eeprom 1.5 -> 1.6".
    std::string versions;
};

// Waits (at most a few seconds, on the process clock) until the cameras of
// the model have stopped coming and going, then reads each attached one's
// versions through the update engine, as the window would, seeing that camera
// alone; only the one at `place` ("usb-1-4.2") when one is given. Holds each
// camera only while reading it.
std::vector<CameraLook> LookAtCameras(const std::optional<std::string>& place);

} // namespace corvane::prompt
