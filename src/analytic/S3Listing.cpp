/*
 * Parses a bucket listing with pugixml and collects the text of each Contents/Key, in document
 * order. Documents of any other shape give nothing.
 */
#include "analytic/S3Listing.h"

#include <pugixml.hpp>

namespace corvane::analytic {

std::optional<std::vector<std::string>> ParseListingKeys(std::string_view xml)
{
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size()))
        return std::nullopt;
    const auto result = document.child("ListBucketResult");
    if (!result)
        return std::nullopt;
    std::vector<std::string> keys;
    for (const auto& contents : result.children("Contents"))
        keys.emplace_back(contents.child("Key").text().as_string());
    return keys;
}

} // namespace corvane::analytic
