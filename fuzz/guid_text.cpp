// The GUID text parser: any text either parses or is rejected with
// std::invalid_argument, and what parses survives the text and byte forms.
#include "util/guid.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    corvane::util::guid parsed;
    try {
        parsed = corvane::util::guid(text.c_str());
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (!(corvane::util::guid(parsed.ToString().c_str()) == parsed) ||
        !(corvane::util::guid(parsed.ToUpperString().c_str()) == parsed) ||
        !(corvane::util::guid::FromCanonicalBytes(parsed.CanonicalBytes()) == parsed))
        std::abort();
    return 0;
}
