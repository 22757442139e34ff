#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::analytic {

// The name a downloaded object is saved under: the part of its key after the
// last "/". Nothing when that part is empty, "." or "..", which name no file
// of its own.
std::optional<std::string> ObjectFileName(std::string_view key);

} // namespace corvane::analytic
