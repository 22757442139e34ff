/*
 * Parses a float with the C locale, whatever locale the process runs in.
 */
#include "util/ClassicStof.h"

#include <cerrno>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>

namespace corvane::util {

float classic_stof(const std::string& text)
{
    // Made once, so "2.5" reads as 2.5 even where the user's locale writes a comma.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    const char* begin = text.c_str();
    char* end = nullptr;
    // The caller's errno is put back afterwards, so only this call's ERANGE is seen and nothing
    // leaks out.
    const int previousErrno = errno;
    errno = 0;
    const float value = strtof_l(begin, &end, classic);
    const bool outOfRange = errno == ERANGE;
    errno = previousErrno;
    if (end == begin)
        throw std::invalid_argument("classic_stof");
    if (outOfRange)
        throw std::out_of_range("classic_stof");
    return value;
}

} // namespace corvane::util
