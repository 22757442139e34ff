#pragma once

#include <concepts>
#include <cstdint>
#include <string>

namespace corvane::util {

// The outcome of a platform operation: success, or failure with a code.
class Result {
public:
    Result(bool success) : success_(success) {}
    // Any integer but bool is an error code, 0 included. One constructor for
    // all of them, so that Result(31) or Result(status) with a 32-bit status
    // is not ambiguous with Result(bool).
    template <typename Code>
    requires std::integral<Code> &&(!std::same_as<Code, bool>)Result(Code error)
        : success_(false), error_(static_cast<unsigned long>(error))
    {
    }

    explicit operator bool() const { return success_; }
    std::uint64_t GetError() const { return error_; }
    // " (Error: 0x<code>)" of the low 32 bits of the error, whatever the outcome.
    std::string ToString() const;

private:
    bool success_;
    std::uint64_t error_ = 0;
};

} // namespace corvane::util
