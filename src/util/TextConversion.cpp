#include "util/TextConversion.h"

#include <utf8.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace corvane::util {

std::wstring utf8_to_utf16(const std::string& text)
{
    std::wstring result;
    try {
        utf8::utf8to16(text.begin(), text.end(), std::back_inserter(result));
    } catch (const utf8::exception&) {
        throw std::range_error("wstring_convert: from_bytes error");
    }
    return result;
}

std::string utf16_to_utf8(const std::wstring& text)
{
    // A wide character holds one UTF-16 unit; anything wider is not UTF-16
    // and must not be cut down to 16 bits silently.
    const bool wide =
        std::any_of(text.begin(), text.end(), [](wchar_t unit) { return static_cast<unsigned long>(unit) > 0xFFFF; });
    if (wide)
        throw std::range_error("wstring_convert: to_bytes error");
    std::string result;
    try {
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(result));
    } catch (const utf8::exception&) {
        throw std::range_error("wstring_convert: to_bytes error");
    }
    return result;
}

} // namespace corvane::util
