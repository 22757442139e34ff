// The object store's listing: any bytes are a listing of keys or are refused.
#include "analytic/S3Listing.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    corvane::analytic::ParseListingKeys(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
