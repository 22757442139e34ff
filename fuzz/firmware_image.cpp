// The main firmware image checks: the tag test agrees with the first six
// bytes, and a version text found is at most 32 characters without '>' or
// a control byte; nothing else is handed out.
#include "fwupdate/backend/FirmwareImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace corvane::fwupdate::backend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> image(data, data + size);
    const FirmwareTag tag = CheckFirmwareTag(image);
    if ((tag == FirmwareTag::TooShort) != (size < 6) ||
        (tag == FirmwareTag::Valid) != (size >= 6 && std::memcmp(data, "AIT842", 6) == 0))
        std::abort();
    std::string version;
    switch (ReadFirmwareVersion(image, version)) {
    case FirmwareVersionText::Found:
        if (version.size() > 32 || version.find('>') != std::string::npos ||
            std::any_of(version.begin(), version.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
            std::abort();
        break;
    case FirmwareVersionText::TooLong:
    case FirmwareVersionText::Unterminated:
    case FirmwareVersionText::ControlByte:
    case FirmwareVersionText::NoMarker:
        if (!version.empty())
            std::abort();
        break;
    }
    return 0;
}
