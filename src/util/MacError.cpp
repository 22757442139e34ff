/*
 * Formats a MacError as text and builds MacException, whose what() text is fixed at construction.
 */
#include "util/MacError.h"

#include <ios>
#include <sstream>

namespace corvane::util {

std::ostream& operator<<(std::ostream& out, const MacError& error)
{
    if (!error.message.empty())
        out << error.message << ": ";
    // With a message there are two spaces, as in "Timeout:  (Error: 0x1F)" for code 31; uppercase
    // and dec restore the stream's flags for later output.
    out << " (Error: 0x" << std::uppercase << std::hex << error.code << std::nouppercase << std::dec << ")";
    return out;
}

std::string MacError::ToString() const
{
    std::ostringstream out;
    out << *this;
    return out.str();
}

// error_ is declared before text_, so it is initialized first and ToString reads the moved-in
// error.
MacException::MacException(MacError error) : error_(std::move(error)), text_(error_.ToString()) {}

MacException::MacException(std::uint32_t code, std::string message) : MacException(MacError{code, std::move(message)})
{
}

} // namespace corvane::util
