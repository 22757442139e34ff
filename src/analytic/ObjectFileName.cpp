/*
 * Takes the part of an object key after its last slash as a file name: "logs/a.txt" gives "a.txt",
 * "logs/" nothing.
 */
#include "analytic/ObjectFileName.h"

namespace corvane::analytic {

std::optional<std::string> ObjectFileName(std::string_view key)
{
    const auto slash = key.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    return std::string(name);
}

} // namespace corvane::analytic
