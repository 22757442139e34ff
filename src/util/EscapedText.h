#pragma once

#include <string>

namespace corvane::util {

// The text as valid UTF-8 without control characters, so that any JSON
// writer, journal or terminal takes it: well-formed characters stay, a
// backslash becomes "\\", and every other byte (a control byte, a byte that
// is no part of a UTF-8 character) becomes "\xHH". Distinct texts stay
// distinct.
std::string EscapedText(const std::string& text);

} // namespace corvane::util
