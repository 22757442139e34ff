#pragma once

#include <cstdint>
#include <exception>
#include <ostream>
#include <string>

namespace corvane::util {

// A failure reported by the platform's USB services.
struct MacError {
    std::uint32_t code = 0;
    std::string message;

    // "<message>: " when there is a message, then " (Error: 0x<CODE>)".
    std::string ToString() const;
};

std::ostream& operator<<(std::ostream& out, const MacError& error);

class MacException : public std::exception {
public:
    explicit MacException(MacError error);
    MacException(std::uint32_t code, std::string message);

    const char* what() const noexcept override { return text_.c_str(); }
    const MacError& error() const noexcept { return error_; }
    std::uint32_t code() const noexcept { return error_.code; }

private:
    MacError error_;
    std::string text_;
};

} // namespace corvane::util
