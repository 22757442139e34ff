#pragma once

#include <string>

namespace corvane::util {

// The current local wall-clock time, truncated to whole seconds, formatted
// with the put_time conversions of `format`.
std::string GetTimestampString(const std::string& format);

} // namespace corvane::util
