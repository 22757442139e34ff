/*
 * Formats a Result's error through MacError with an empty message, so only the low 32 bits appear.
 */
#include "util/Result.h"

#include "util/MacError.h"

namespace corvane::util {

std::string Result::ToString() const
{
    return MacError{static_cast<std::uint32_t>(error_), {}}.ToString();
}

} // namespace corvane::util
