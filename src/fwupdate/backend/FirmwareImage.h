#pragma once

#include <string>
#include <vector>

namespace corvane::fwupdate::backend {

// The main firmware image as the video task reads it. The camera takes the
// whole image byte for byte; the updater only checks its tag and finds its
// version text.

enum class FirmwareTag {
    Valid,
    // Fewer than six bytes.
    TooShort,
    Invalid,
};

// Whether the image begins with the six bytes "AIT842".
FirmwareTag CheckFirmwareTag(const std::vector<unsigned char>& image);

enum class FirmwareVersionText {
    Found,
    NoMarker,
    // The text reached 33 characters before its end.
    TooLong,
};

// The text after the first "VERSIONMAGIC<", up to ">" or the end of the
// image, in `version`: on TooLong the 33 characters gathered, on NoMarker
// nothing.
FirmwareVersionText ReadFirmwareVersion(const std::vector<unsigned char>& image, std::string& version);

} // namespace corvane::fwupdate::backend
