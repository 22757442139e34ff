#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace corvane::test {

// Standard output from construction to Text(), written through std::cout by
// any thread.
class Console {
public:
    Console() { testing::internal::CaptureStdout(); }
    std::string Text()
    {
        std::cout.flush();
        return testing::internal::GetCapturedStdout();
    }
};

} // namespace corvane::test
