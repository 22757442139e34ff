#pragma once

#include <cctype>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace corvane::test {

// The text of a log file with every "[YYYY-mm-dd HH:MM:SS] " stamp replaced
// by "[T] ", so that the rest can be compared exactly.
inline std::string MaskTimestamps(std::string_view text)
{
    constexpr std::string_view kShape = "[####-##-## ##:##:##] ";
    const auto stampAt = [&](std::size_t at) {
        if (text.size() - at < kShape.size())
            return false;
        for (std::size_t i = 0; i < kShape.size(); ++i) {
            const char c = text[at + i];
            if (kShape[i] == '#' ? !std::isdigit(static_cast<unsigned char>(c)) : c != kShape[i])
                return false;
        }
        return true;
    };
    std::string masked;
    for (std::size_t at = 0; at < text.size();) {
        if (stampAt(at)) {
            masked += "[T] ";
            at += kShape.size();
        } else {
            masked += text[at++];
        }
    }
    return masked;
}

// The text without any '.': the progress dots of an update may land anywhere
// in the lines the update worker logs meanwhile.
inline std::string WithoutDots(std::string text)
{
    std::erase(text, '.');
    return text;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace corvane::test
