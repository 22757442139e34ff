#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::analytic {

// The object keys of a ListBucketResult document, in document order; nothing
// when the text is not such a document.
std::optional<std::vector<std::string>> ParseListingKeys(std::string_view xml);

} // namespace corvane::analytic
