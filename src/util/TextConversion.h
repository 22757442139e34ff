#pragma once

#include <string>

namespace corvane::util {

// UTF-8 to UTF-16, one code unit per wide character (a character beyond the
// basic plane becomes a surrogate pair). Throws std::range_error
// "wstring_convert: from_bytes error" on malformed UTF-8.
std::wstring utf8_to_utf16(const std::string& text);

// UTF-16 code units, one per wide character, to UTF-8. Throws
// std::range_error "wstring_convert: to_bytes error" on a unit that is not
// UTF-16 (above 0xFFFF) or a surrogate without its partner.
std::string utf16_to_utf8(const std::wstring& text);

} // namespace corvane::util
