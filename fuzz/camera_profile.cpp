// Emulated camera profiles: any text is a profile or is refused with
// std::runtime_error; nothing else escapes.
#include "emulation/CameraProfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace corvane::emulation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        for (const auto& camera : ParseProfile(std::string(reinterpret_cast<const char*>(data), size))) {
            if (camera.eeprom.size() > kEepromSize)
                std::abort();
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
