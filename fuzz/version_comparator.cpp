// The version comparator on any two texts (split at the first line break):
// no exception escapes, and the relation is one of the four.
#include "fwupdate/StringVersionComparator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\n');
    const std::string current = input.substr(0, split);
    const std::string target = split == std::string::npos ? std::string() : input.substr(split + 1);
    const auto relation = static_cast<int>(corvane::fwupdate::StringVersionComparator<char>()(current, target));
    if (relation < 0 || relation > 3)
        std::abort();
    return 0;
}
