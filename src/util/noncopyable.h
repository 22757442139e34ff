/*
 * A base class that deletes copying; its protected constructor and destructor allow it to be used
 * only as a base.
 */
#pragma once

namespace corvane::util {

class noncopyable {
protected:
    noncopyable() = default;
    ~noncopyable() = default;

public:
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

} // namespace corvane::util
