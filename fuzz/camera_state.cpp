// The emulated camera's state file: any text is a set of camera states or is
// refused with std::runtime_error, and what is read is written back the same.
#include "emulation/CameraStateJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

using namespace corvane::emulation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CameraStates states;
    try {
        states = ParseCameraStates(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::runtime_error&) {
        return 0;
    }
    const auto again = ParseCameraStates(FormatCameraStates(states));
    if (again.size() != states.size())
        std::abort();
    for (const auto& [serial, state] : states) {
        const auto found = again.find(serial);
        if (found == again.end() || !(found->second.firmware == state.firmware) ||
            found->second.eeprom != state.eeprom || state.eeprom.size() != kEepromSize)
            std::abort();
    }
    return 0;
}
