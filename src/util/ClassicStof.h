#pragma once

#include <string>

namespace corvane::util {

// std::stof in the "C" locale whatever the process locale is, so that '.'
// is the decimal point also after a toolkit has set the user's locale.
// Throws std::invalid_argument when no number starts the text and
// std::out_of_range when it is beyond the range of float.
float classic_stof(const std::string& text);

} // namespace corvane::util
