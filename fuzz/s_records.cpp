// The EEPROM image parser: any bytes either parse or are rejected, and what
// parses can be counted and looked up consistently.
#include "fwupdate/backend/S19Image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    corvane::fwupdate::backend::S19Image image;
    const bool parsed = image.Parse(std::vector<unsigned char>(data, data + size));
    std::size_t count = 0;
    for (const auto& block : image.Blocks()) {
        for (const auto& [address, bytes] : block.records) {
            count += bytes.size();
            if (parsed && !bytes.empty() && !image.ReadImageByte(address))
                std::abort();
        }
    }
    if (image.CountImageBytes() != (parsed ? count : 0))
        std::abort();
    return 0;
}
