#pragma once

#include "support/TempDir.h"

#include <string>

namespace corvane::test {

// Switches the process's numeric locale to one whose decimal point is ','
// (de_DE, compiled into a temporary directory) and back to "C" at the end.
// Active() is false where the locale sources are missing.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Active() const { return active_; }

private:
    TempDir dir_;
    bool active_ = false;
};

} // namespace corvane::test
