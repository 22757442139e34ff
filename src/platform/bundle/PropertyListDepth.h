#pragma once

#include <cstddef>
#include <string_view>

namespace corvane::platform {

// The property-list reader descends one call per level, so a list nested
// deep enough ends the process; honest lists are a few levels deep.
inline constexpr std::size_t kPropertyListDepthLimit = 32;

// Whether the XML or binary property list nests deeper than `limit` levels
// (XML elements, or binary containers). A binary list whose containers refer
// back to themselves counts as endlessly deep. Data in neither form, or too
// damaged to follow, is left to the reader to refuse.
bool NestsDeeperThan(std::string_view data, std::size_t limit = kPropertyListDepthLimit);

} // namespace corvane::platform
