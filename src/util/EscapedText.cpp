/*
 * Escapes text by walking it in runs of valid UTF-8. Each run is decoded one character at a time.
 * The first invalid byte after a run is written as \xHH, and the walk resumes one byte after it.
 */
#include "util/EscapedText.h"

#include <utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace corvane::util {

namespace {

bool IsControl(std::uint32_t code)
{
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0);
}

void AppendByte(std::string& out, unsigned char byte)
{
    // Five bytes hold a backslash, 'x', two hex digits and the NUL.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
}

} // namespace

std::string EscapedText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    auto at = text.begin();
    while (at != text.end()) {
        // find_invalid marks where the current valid run ends, so unchecked::next never decodes
        // past a malformed sequence.
        const auto invalid = utf8::find_invalid(at, text.end());
        while (at != invalid) {
            const auto start = at;
            const std::uint32_t code = utf8::unchecked::next(at);
            // A C1 control such as U+0085 takes two bytes in UTF-8, so it becomes \xC2\x85 rather
            // than one escape.
            if (code == '\\')
                out += "\\\\";
            else if (IsControl(code))
                std::for_each(start, at, [&](char byte) { AppendByte(out, static_cast<unsigned char>(byte)); });
            else
                out.append(start, at);
        }
        if (invalid != text.end()) {
            AppendByte(out, static_cast<unsigned char>(*invalid));
            at = invalid + 1;
        }
    }
    return out;
}

} // namespace corvane::util
