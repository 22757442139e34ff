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
    // No '>' before the end of the image: what follows the marker is code.
    Unterminated,
    // A control byte (below 20 hexadecimal, or 7F) in the text.
    ControlByte,
};

// The text after the first "VERSIONMAGIC<", up to ">", in `version`; empty
// unless Found, so that no text the image cannot vouch for is shown.
FirmwareVersionText ReadFirmwareVersion(const std::vector<unsigned char>& image, std::string& version);

} // namespace corvane::fwupdate::backend
