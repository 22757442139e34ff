#pragma once

#include <cstdint>
#include <string>

namespace corvane::util {

// The outcome of a platform operation: success, or failure with a code.
class Result {
public:
    Result(bool success) : success_(success) {}
    Result(unsigned long error) : success_(false), error_(error) {}

    explicit operator bool() const { return success_; }
    std::uint64_t GetError() const { return error_; }
    // " (Error: 0x<code>)" of the low 32 bits of the error, whatever the outcome.
    std::string ToString() const;

private:
    bool success_;
    std::uint64_t error_ = 0;
};

} // namespace corvane::util
