#pragma once

#include <stdexcept>

namespace corvane::util {

// A value that may be absent. Clearing keeps the old value in storage until
// the next assignment overwrites it.
template <typename T>
struct nullable {
    T value{};
    bool isNull = true;

    nullable() = default;
    nullable(const T& v) : value(v), isNull(false) {}

    nullable& operator=(const T& v)
    {
        value = v;
        isNull = false;
        return *this;
    }

    void clear() { isNull = true; }

    T& get()
    {
        if (isNull)
            throw std::runtime_error("Attempt to get() from empty nullable");
        return value;
    }

    const T& get() const
    {
        if (isNull)
            throw std::runtime_error("Attempt to get() from empty nullable");
        return value;
    }
};

} // namespace corvane::util
