#pragma once

#include "uvc/ExtensionUnitInfo.h"

#include <cstdint>
#include <span>

namespace corvane::uvc {

// What a camera's configuration descriptors say about its VideoControl
// interface: the extension units, the camera terminal, the processing unit,
// and the number of the first video-class interface with class data.
struct VideoControlDescriptors {
    struct CameraTerminal {
        std::uint32_t controlSize = 0;
        std::uint8_t terminalId = 0;
        std::uint32_t controls = 0; // 19 bits
    };
    struct ProcessingUnit {
        std::uint8_t unitId = 0;
        std::uint8_t controlSize = 0;
        std::uint32_t controls = 0; // 18 bits
    };

    ExtensionUnitInfo extensionUnits;
    CameraTerminal cameraTerminal;
    ProcessingUnit processingUnit;
    bool controlInterfaceFound = false;
    std::uint8_t controlInterfaceNumber = 0;
};

// Walks the descriptors of one configuration, the bytes a configuration
// descriptor read returned, and adds what it finds to `found` (a device's
// configurations are walked in turn into the same record). The walk stays
// within the bytes given and within the total length they announce; a
// descriptor shorter than 2 bytes or running past the end ends it, and a
// descriptor too short for the fields read from it is skipped.
void DecodeConfiguration(std::span<const std::uint8_t> configuration, VideoControlDescriptors& found);

} // namespace corvane::uvc
