// The information dictionary reader on any bytes: XML and binary property
// lists, and everything that is neither.
#include "platform/bundle/InfoDictionary.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto info =
        corvane::platform::InfoDictionary::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (info) {
        info->String("CFBundleShortVersionString");
        info->String("CFBundleVersion");
        info->Bool("CFBundleName");
    }
    return 0;
}
